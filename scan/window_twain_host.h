#pragma once
// The acquisition's window layer over Qt: a hidden proxy window, the program's windows
// disabled while the driver is modal, and the modal loop's turns pumping Qt events.

class TTwainHost;

// One for the program; lives as long as the application.
TTwainHost& WindowTwainHost();
