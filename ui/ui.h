// The interface toolkit's global state and entry points: message lines, the
// text table and languages, caret-code helpers, interface colours.
#pragma once

#include "ui/interface_colours.h"
#include "ui/language.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_page.h"
#include "ui/text_table.h"
