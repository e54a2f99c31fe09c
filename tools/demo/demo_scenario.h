#pragma once
// The demo installation and the demo package: a paper folder as the host
// application leaves it, and a download whose papers show every outcome of an
// update (added with its attachment and preview files, already newer, a maker
// file made new, a target named by the package, and a paper no maker file
// takes).
#include <vector>

#include "execute/sample_installation.h"

namespace demo {

std::vector<execute::SampleMakerFile> InstalledMakerFiles();
std::vector<execute::SamplePackageItem> PackageItems();

}  // namespace demo
