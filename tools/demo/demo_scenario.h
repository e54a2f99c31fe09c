#pragma once
// The demo installation and the demo package: a paper folder as the host
// application leaves it, and a download whose papers show every outcome of an
// update (added with its attachment and preview files, already newer, a maker
// file made new, a target named by the package, and a paper no maker file
// takes). And an update of that download.
#include <vector>

#include "samples/sample_installation.h"

namespace demo {

std::vector<samples::SampleMakerFile> InstalledMakerFiles();
std::vector<samples::SamplePackageItem> PackageItems();
// A later download: newer versions of papers the demo package adds (one with
// new attachment and preview files), to apply after it and take back.
std::vector<samples::SamplePackageItem> UpdatePackageItems();

}  // namespace demo
