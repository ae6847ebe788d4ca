#pragma once

#include <cstdint>

// The window system's handles and message words as the log window's
// headers name them, without the system header: the structs are the ones
// the system's own handle types point to, so no cast is needed where the
// system calls are made.
struct HWND__;
struct HINSTANCE__;
struct HICON__;
struct HBRUSH__;
struct HMENU__;
struct HDC__;
struct HFONT__;
struct HBITMAP__;
struct HGDIOBJ__;

using WindowHandle = HWND__*;
using InstanceHandle = HINSTANCE__*;
using IconHandle = HICON__*;  // also the cursor
using BrushHandle = HBRUSH__*;
using MenuHandle = HMENU__*;
using SurfaceHandle = HDC__*;
using FontHandle = HFONT__*;
using BitmapHandle = HBITMAP__*;

// The two parameters of a message and its result, as wide as a pointer.
using MessageWord = uintptr_t;
using MessageLong = intptr_t;
using MessageResult = intptr_t;
