// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

namespace brisklet {

// Gives the memory the process has freed back to the system. The C library keeps freed
// memory for the next allocation; after a large piece of work that may not come again
// (a screenshot's buffers, the pages a search read) it is better returned.
void returnFreedMemory();

} // namespace brisklet
