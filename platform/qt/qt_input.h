// What the windows' client widgets and the painted dialogs share: a
// window's surface painted into the widget, and the user's mouse and wheel
// events as the model's messages. Only platform/qt/ uses this header.
#pragma once

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QWheelEvent>

#include "platform/ui.h"

// The area of the window's surface painted at its place; the colour where
// the window has no surface.
void PaintQtSurface(QPainter& painter, WindowHandle window, const QRect& area, const QColor& empty);
// The button's press or release message.
Message QtButtonMessage(Qt::MouseButton button, bool down);
// Posts the message for the event at its point in client pixels, with the
// key flags and the buttons held as the key state reports them.
void PostQtMouseMessage(WindowHandle window, Message message, QMouseEvent* event);
// Posts the wheel message (the delta in the high word, the key flags in the
// low word, the point in screen pixels); false for a turn without a delta.
bool PostQtWheelMessage(WindowHandle window, QWheelEvent* event);
