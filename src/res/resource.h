// Resource ids of VURIDEDE.EXE, named by resource and control kind.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101  // not in the string table: the system menu gets no "about" item
#define IDD_PAPERHELPER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_POINTING_HAND 131

#define IDM_ABOUTBOX 0x0010

#define IDC_LIST_PAPERS 1000
#define IDC_BUTTON_DELETE 1001
#define IDC_BUTTON_RESTORE 1002
#define IDC_PROGRESS_UPDATE 1003
#define IDC_STATIC_PICTURE 1005
#define IDC_STATIC_INTRO 1006

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
