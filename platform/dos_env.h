// The environment as the program sees it on a DOS: PATH with its entries separated by
// semicolons (the host's colons among them) and its folders by backslashes.
#pragma once

// The value of the variable in DOS form, or none when it is not set. The text stays valid until
// the next call.
const char* dos_getenv(const char* name);
