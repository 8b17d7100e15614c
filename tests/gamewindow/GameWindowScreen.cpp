// The screen as a person sees it, read from the X server: apart from the rest of GameWindow because the X headers'
// macros clash with the game's names.
#include "GameWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::unique_ptr<TBitmap> GameWindow::Screen()
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return picture;
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        picture->SetSize(width, height);
        for (int y = 0; y < height; ++y) {
            uint8_t* bgr = picture->ScanLine(y);
            for (int x = 0; x < width; ++x, bgr += 3) {
                const unsigned long pixel = XGetPixel(image, x, y); // 0xRRGGBB on a 24-bit screen
                bgr[0] = pixel & 0xff;
                bgr[1] = (pixel >> 8) & 0xff;
                bgr[2] = (pixel >> 16) & 0xff;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return picture;
}
