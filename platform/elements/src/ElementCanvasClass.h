// The window class of the element layer's canvases. It is the framework's
// canvas class with double clicks: a second press soon after the first, at
// the same place, comes as WM_LBUTTONDBLCLK or WM_RBUTTONDBLCLK, which the
// element system hands to the elements as a press.
#pragma once

const char* ElementCanvasClass();
