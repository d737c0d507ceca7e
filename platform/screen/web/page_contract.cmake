# What the page's script (desktop.js) and the web screen's C++ side (web_screen.cpp) agree on.
# Both take their numbers from here alone: CMakeLists.txt beside this file writes
# page_contract.h and page_contract.js from these lists, and links with the same list of
# suspending functions.

# The kinds of event the page queues for the program, numbered from 0 in this order.
set(PAGE_EVENT_KINDS keyDown keyUp activate deactivate close)

# A top-level window's forms as the page draws them, numbered from 0 in this order.
set(PAGE_WINDOW_FORMS framed borderless coversScreen)

# One queued event as web_poll_event writes it, field by field in this order: the name, then
# the size in bytes (4: a 32-bit integer; more: a NUL-terminated UTF-8 string in that many).
set(PAGE_EVENT_FIELDS kind 4 window 4 alt 4 composing 4 code 32 key 32)

# The page's functions that suspend the program (Asyncify unwinds its stack through them).
set(PAGE_SUSPENDING_IMPORTS web_sleep_until web_wait_event web_message_box)
