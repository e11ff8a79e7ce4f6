#pragma once
// The program's entry point and its way out.

[[noreturn]] void start_up();         // sets up the machine, asks, shows the title, never returns
void ask_monitor_type();              // until Y or N: sets colour_monitor and mode 4 or 5
void show_title_picture();            // until a key; leaves the screen empty
[[noreturn]] void restart_machine();  // interrupt 19h
