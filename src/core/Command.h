#pragma once

namespace tarvu {

// Every user action and internal event has a fixed command number; menus, buttons, keys and the
// worker all raise these.
enum class Command : int {
    About = 600,
    Open = 601,
    Save = 602,
    Print = 603,
    LogOn = 604,
    LogOff = 605,
    Exit = 606,
    Cut = 610,
    Copy = 611,
    Paste = 612,
    Clear = 613,
    BufferText = 620,
    ShowMenus = 621,
    SendAllMessages = 622,
    NextMessage = 623,
    DeleteAllMessages = 624,
    SetConfiguration = 625,
    HostExit = 630,
    Enter = 631,
    Send = 632,
    Dir = 633,
    Read = 634,
    Reply = 635,
    Follow = 636,
    Switch = 637,
    Cancel = 638,
    CtrlZ = 639,
    PlusPlusPlus = 640,
    Delete = 641,
    Custom1 = 651,
    Custom2 = 652,
    Custom3 = 653,
    Custom4 = 654,
    Custom5 = 655,
    Custom6 = 656,
    Custom7 = 657,
    Custom8 = 658,
    Custom9 = 659,
    Help = 660,
    Dload = 661,
    Uload = 662,
    LineReceived = 670,
    MenuListNotify = 701,
};

constexpr int commandNumber(Command c) {
    return static_cast<int>(c);
}

} // namespace tarvu
