// The interface toolkit's global state and entry points: the control list
// and its drawing, popups, option rows, the text entry field, message lines,
// the text table and languages, caret-code helpers, interface colours.
#pragma once

#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/interface_draw.h"
#include "ui/language.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_entry.h"
#include "ui/text_helpers.h"
#include "ui/text_page.h"
#include "ui/text_table.h"
