// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "platform/freedmemory.h"

#include <malloc.h>

namespace brisklet {

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace brisklet
