#pragma once
// The command line as the application framework reads it, and this program's
// reading of it: the switch "i" selects registration, the first argument that
// is not a switch is the package path.
#include <string>
#include <vector>

namespace env {

// The framework's command-line info: its own switches and the file name.
class CCommandLineInfo {
 public:
  enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister };

  virtual ~CCommandLineInfo() = default;

  // One argument: pszParam without its switch character, bFlag when it was a
  // switch, bLast for the last argument.
  virtual void ParseParam(const std::string& pszParam, bool bFlag, bool bLast);

  ShellCommand m_nShellCommand = FileNew;
  bool m_bRunEmbedded = false;
  bool m_bRunAutomated = false;
  bool m_bShowSplash = true;
  std::string m_strFileName;
  std::string m_strPrinterName;
  std::string m_strDriverName;
  std::string m_strPortName;

 private:
  void ParseParamFlag(const std::string& pszParam);
  void ParseParamNotFlag(const std::string& pszParam);
  void ParseLast(bool bLast);
};

// Hands each argument after the program name to info.ParseParam: one that
// begins with "/" or "-" is a switch and loses that character.
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& arguments);

class CPaperHelperCmdLineInfo : public CCommandLineInfo {
 public:
  void ParseParam(const std::string& pszParam, bool bFlag, bool bLast) override;

  int m_bRegister = 0;  // the switch "i" was given
};

}  // namespace env
