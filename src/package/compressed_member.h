#pragma once
// A package member made from a file's raw bytes: compressed into a one-entry
// LHA archive whose entry carries the member's name.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/lha_encoder.h"
#include "package/package_writer.h"

namespace package {

PackageMemberSpec CompressMember(const std::string& name, const std::vector<uint8_t>& fileBytes,
                                 archive::LhaMethod method = archive::LhaMethod::kLh5);

}  // namespace package
