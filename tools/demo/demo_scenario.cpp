#include "demo_scenario.h"

#include <string>

namespace demo {
namespace {

samples::SamplePaper Paper(const std::string& name, const std::string& maker, int32_t makerId, uint16_t major,
                           uint8_t minor) {
  return samples::MakeSamplePaper(name, major, minor, maker, makerId);
}

samples::SamplePackageItem Item(const samples::SamplePaper& paper, const std::string& productNumber) {
  samples::SamplePackageItem item;
  item.paper = paper;
  item.productNumber = productNumber;
  item.memberName = productNumber + ".qps";
  return item;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::vector<samples::SampleMakerFile> InstalledMakerFiles() {
  return {
      {"QMPLA1.QPL",
       {Paper("A-28171 宛名ラベル 12面", "エーワン", 3, 1, 0), Paper("A-28172 宛名ラベル 24面", "エーワン", 3, 2, 0)}},
      {"QMPLEC.QPL", {Paper("EC-100 CD-Rラベル", "エレコム", 5, 1, 0)}},
  };
}

std::vector<samples::SamplePackageItem> PackageItems() {
  samples::SamplePaper withFiles = Paper("A-28173 宛名ラベル 44面", "エーワン", 3, 1, 0);
  withFiles.attachments = {{"A28173.emf", ""}};
  withFiles.preview = "A28173.jpg";
  samples::SamplePackageItem added = Item(withFiles, "A-28173");
  added.attachedFiles = {{"A28173.emf", Bytes("demo picture of A-28173")},
                         {"A28173.jpg", Bytes("demo preview of A-28173")}};

  samples::SamplePackageItem targeted = Item(Paper("EC-200 名刺", "エレコム", 5, 1, 0), "EC-200");
  targeted.targetFileName = "QMPLEC.QPL";

  return {
      added,                                                                // added, files copied
      Item(Paper("A-28172 宛名ラベル 24面", "エーワン", 3, 1, 5), "A-28172"),  // the installed one is newer
      Item(Paper("KO-3010 タックシール", "コクヨ", 7, 1, 0), "KO-3010"),       // a new maker file
      targeted,                                                             // the package names the file
      Item(Paper("ZZ-1 試作用紙", "試作メーカー", 99, 1, 0), "ZZ-1"),           // no maker file for its maker
  };
}

std::vector<samples::SamplePackageItem> UpdatePackageItems() {
  samples::SamplePaper withFiles = Paper("A-28173 宛名ラベル 44面", "エーワン", 3, 1, 3);
  withFiles.attachments = {{"A28173.emf", ""}};
  withFiles.preview = "A28173.jpg";
  samples::SamplePackageItem replaced = Item(withFiles, "A-28173");
  replaced.attachedFiles = {{"A28173.emf", Bytes("demo picture of A-28173, second edition")},
                            {"A28173.jpg", Bytes("demo preview of A-28173, second edition")}};

  samples::SamplePackageItem targeted = Item(Paper("EC-200 名刺", "エレコム", 5, 1, 3), "EC-200");
  targeted.targetFileName = "QMPLEC.QPL";

  return {
      replaced,                                                                // newer, with new files
      Item(Paper("KO-3010 タックシール", "コクヨ", 7, 1, 4), "KO-3010"),       // newer
      targeted,                                                                // newer
      Item(Paper("A-28174 宛名ラベル 65面", "エーワン", 3, 1, 0), "A-28174"),  // new
  };
}

}  // namespace demo
