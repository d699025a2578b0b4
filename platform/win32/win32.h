// Our subset of the Win32 API on POSIX, in one include.
#pragma once

#include "platform/win32/comm.h"
#include "platform/win32/handles.h"
#include "platform/win32/messages.h"
#include "platform/win32/types.h"
