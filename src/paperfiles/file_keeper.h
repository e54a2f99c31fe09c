#pragma once
// Whoever keeps what a run replaces (the run's history, update/run_history.h)
// is told of every replace of a user file: right before it, so that the old
// bytes are kept (or the file is noted as new) before they are gone, and
// right after it. A replace goes ahead only when the keeper has kept what it
// replaces. A keeper may read a file on the side after its replace; before
// the caller holds that file for itself again, the keeper lets go of it.
#include <string>

#include "platform/expected.h"

namespace paperfiles {

class FileKeeper {
 public:
  virtual ~FileKeeper() = default;

  // How the new content takes the old file's place.
  enum class Replace {
    kWhole,    // a new file is put in its place (the old one lives on under any other name)
    kInPlace,  // the old file is written over (any other name of it would show the new bytes)
  };
  // Right before target is replaced, or made when it is missing. Success
  // means the old bytes (or the note that target is new) are on stable
  // storage.
  virtual platform::Status BeforeReplace(const std::string& target, Replace how) = 0;
  // Right after the new content took target's place.
  virtual void AfterReplace(const std::string& target) = 0;
  // Before the caller opens target for itself alone.
  virtual void BeforeHold(const std::string& target) = 0;
};

}  // namespace paperfiles
