#pragma once
// The demo installation and the demo package: a paper folder as the host
// application leaves it, and a download whose papers show every outcome of an
// update (added with its attachment and preview files, already newer, a maker
// file made new, a target named by the package, and a paper no maker file
// takes).
#include <vector>

#include "samples/sample_installation.h"

namespace demo {

std::vector<samples::SampleMakerFile> InstalledMakerFiles();
std::vector<samples::SamplePackageItem> PackageItems();

}  // namespace demo
