// The key remapping dialog: shows which command a key invokes and binds it anew.
#pragma once

#include "program/config_record.h"

// Shows the binding of key in current_config and edits its command number: 1 to COMMAND_COUNT
// binds, anything else unbinds. Adds, changes or removes at most one entry; leaves the cursor
// hidden and the screen drawn.
void remap_key(KeyCode key);
