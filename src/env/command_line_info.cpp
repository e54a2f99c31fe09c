#include "env/command_line_info.h"

#include "text/sjis.h"

namespace env {

void CCommandLineInfo::ParseParam(const std::string& pszParam, bool bFlag, bool bLast) {
  if (bFlag)
    ParseParamFlag(pszParam);
  else
    ParseParamNotFlag(pszParam);
  ParseLast(bLast);
}

// The framework's own switches: the shell's print and DDE commands compare
// with case, the automation ones without.
void CCommandLineInfo::ParseParamFlag(const std::string& pszParam) {
  if (pszParam == "pt") {
    m_nShellCommand = FilePrintTo;
  } else if (pszParam == "p") {
    m_nShellCommand = FilePrint;
  } else if (text::EqualsNoCase(pszParam, "Unregister") || text::EqualsNoCase(pszParam, "Unregserver")) {
    m_nShellCommand = AppUnregister;
  } else if (pszParam == "dde") {
    m_nShellCommand = FileDDE;
  } else if (text::EqualsNoCase(pszParam, "Embedding")) {
    m_bRunEmbedded = true;
    m_bShowSplash = false;
  } else if (text::EqualsNoCase(pszParam, "Automation")) {
    m_bRunAutomated = true;
    m_bShowSplash = false;
  }
}

void CCommandLineInfo::ParseParamNotFlag(const std::string& pszParam) {
  if (m_strFileName.empty())
    m_strFileName = pszParam;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty())
    m_strPrinterName = pszParam;
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty())
    m_strDriverName = pszParam;
  else if (m_nShellCommand == FilePrintTo && m_strPortName.empty())
    m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(bool bLast) {
  if (!bLast) return;
  if (m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
  m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool bFlag = !argument.empty() && (argument[0] == '/' || argument[0] == '-');
    info.ParseParam(bFlag ? argument.substr(1) : argument, bFlag, i + 1 == arguments.size());
  }
}

void CPaperHelperCmdLineInfo::ParseParam(const std::string& pszParam, bool bFlag, bool bLast) {
  if (bFlag && text::EqualsNoCase(pszParam, "i")) m_bRegister = 1;
  CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

}  // namespace env
