// The main menu: one screen of settings, changed with single key presses.
#pragma once

// Runs the menu until the Esc key; returns with the normal cursor shown and the menu on screen.
void run_main_menu();
