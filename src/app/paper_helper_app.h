#pragma once
// The application object: reads the command line and runs one of the two
// modes, registration ("/i") or the update of the installed paper files from
// a package.
#include "app/app_framework.h"

namespace app {

class CPaperHelperApp : public CWinApp {
 public:
  CPaperHelperApp() = default;
  ~CPaperHelperApp() override = default;

  // Does all the work and answers false in every case, so the process ends.
  bool InitInstance() override;
};

}  // namespace app
