// Numbers of the window resources and of their controls, shared by the
// resource script and the windows.
#pragma once

#define IDR_MAINFRAME 128
#define IDB_BACKGROUND 130
#define IDB_CREDITS 131
// Bitmap 130 drawn at twice its size, for the window above 96 DPI.
#define IDB_BACKGROUND_2X 136

#define IDD_VLMSKF_RUS_DIALOG 102
#define IDD_ADIALOG 132

// Controls of the main window; 1 and 2 are IDOK and IDCANCEL.
#define IDC_INSTALL 1
#define IDC_EXIT 2
#define IDC_REMOVE 3
#define IDC_BROWSE 4
#define IDC_AUTHORS 5
#define IDC_PATH 1000
