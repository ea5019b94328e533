// The key reference card: one HTML page, self-contained, to look at or print.
#pragma once

#include <string>

#include "program/config_record.h"

// The card of record. source names where the configuration came from and date the day it was
// made, both shown in the footer as given (escaped).
std::string card_html(const ConfigRecord& record, const std::string& source,
                      const std::string& date);
