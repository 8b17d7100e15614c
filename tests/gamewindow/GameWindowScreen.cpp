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
        // A pixel of a 24-bit screen is 0xRRGGBB; in four bytes, low byte first, it reads B, G, R and is copied as it
        // is (a call per pixel costs a tenth of a second on a large screen); any other layout goes through Xlib.
        const bool bytesLowFirst = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
        for (int y = 0; y < height; ++y) {
            uint8_t* bgr = picture->ScanLine(y);
            const auto* row = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
            for (int x = 0; x < width; ++x, bgr += 3) {
                if (bytesLowFirst) {
                    const uint8_t* at = row + 4 * x;
                    bgr[0] = at[0];
                    bgr[1] = at[1];
                    bgr[2] = at[2];
                    continue;
                }
                const unsigned long pixel = XGetPixel(image, x, y);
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
