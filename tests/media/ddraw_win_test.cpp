// The renderer on a real DirectDraw device under wine with an X display:
// frames are rendered and presented into a window, and a screenshot of the
// X display taken from outside shows the expected colours.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/com_win.h"
#include "media/blit.h"
#include "media/ddraw_win.h"
#include "tests/media/screen_grab_win.h"

namespace {

constexpr int kClientLeft = 40;
constexpr int kClientTop = 30;
constexpr int kClientWidth = 512;
constexpr int kClientHeight = 448;

uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

std::vector<std::string> g_errors;
void CaptureError(HWND, const char* text) { g_errors.emplace_back(text); }

LRESULT CALLBACK TestWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcA(wnd, msg, wp, lp);
}

void Pump(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
uint32_t QuadRgb(const uint8_t* q) { return Rgb(q[2], q[1], q[0]); }

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%06X", v);
    return text;
}

// The test picture: four colour blocks, red emphasis on lines 200-231 and
// monochrome on lines 160-179.
void FillTestFrame(CDirectDraw& dd) {
    for (int y = 0; y < kScreenLines; ++y) {
        uint8_t* line = dd.screenBuffer + y * kScreenPitch + kScreenLeft;
        for (int x = 0; x < kScreenWidth; ++x) {
            uint8_t p;
            if (y < 120)
                p = x < 128 ? 0x16 : 0x2A;
            else
                p = x < 128 ? 0x20 : 0x12;
            line[x] = p;
        }
        dd.lineAttributes[y] = 0;
    }
    for (int y = 200; y < 232; ++y) dd.lineAttributes[y] = 1;
    for (int y = 160; y < 180; ++y) dd.lineAttributes[y] = kLineMonochrome;
}

class DirectDrawScreen : public testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = TestWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "QxDirectDrawTest";
        RegisterClassA(&wc);
    }

    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "needs wine with an X display";
        window = CreateWindowExA(0, "QxDirectDrawTest", "Renderer test", WS_POPUP | WS_VISIBLE,
                                 kClientLeft, kClientTop, kClientWidth, kClientHeight, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr) << "no window: is there an X display?";
        Pump();
        dd = std::make_unique<CDirectDraw>();
        dd->clock = TestClock;
        dd->errorReporter = CaptureError;
        dd->chatTyping = &typing;
        g_errors.clear();
        g_now = 1000;
    }

    void TearDown() override {
        dd.reset();
        if (window) DestroyWindow(window);
        Pump(1);
    }

    void Open(int fullscreenMode = 0) {
        ASSERT_TRUE(dd->InitDirectDraw(window)) << (g_errors.empty() ? "" : g_errors[0]);
        ASSERT_TRUE(dd->CreateSurfaces(fullscreenMode)) << (g_errors.empty() ? "" : g_errors[0]);
        FillTestFrame(*dd);
    }

    void Show() {
        dd->Render();
        dd->Present();
        GdiFlush();
        Pump();
    }

    XScreenShot Grab() {
        XScreenShot shot;
        std::string error;
        EXPECT_TRUE(GrabXScreen(&shot, &error)) << error;
        return shot;
    }

    // A pixel of the client area, read from the screenshot.
    uint32_t ClientPixel(const XScreenShot& shot, int x, int y) {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return shot.At(p.x, p.y);
    }

    HWND window = nullptr;
    std::unique_ptr<CDirectDraw> dd;
    std::atomic<int> typing{0};
};

struct Sample {
    int fx, fy;         // frame pixel
    uint32_t expected;  // its colour
    uint32_t dimmed;    // on a scanline row
};

// Frame points in each block, with their colours from the built-in palette.
std::vector<Sample> Samples(const CDirectDraw& dd) {
    const ColorTables& t = dd.tables;
    return {
        {40, 40, Rgb(224, 80, 0), Rgb(168, 60, 0)},
        {200, 100, Rgb(112, 240, 64), Rgb(84, 180, 48)},
        {60, 130, Rgb(255, 255, 255), Rgb(191, 191, 191)},
        {180, 150, Rgb(64, 64, 255), Rgb(48, 48, 191)},
        {60, 210, Rgb(255, 204, 186), QuadRgb(t.colorQuad[1][64 + 0x20])},  // red emphasis
        {180, 220, Rgb(64, 51, 186), QuadRgb(t.colorQuad[1][64 + 0x12])},
        {60, 170, QuadRgb(t.monoQuad[0][0x20]), QuadRgb(t.monoQuad[0][64 + 0x20])},  // monochrome
        {180, 170, QuadRgb(t.monoQuad[0][0x12]), QuadRgb(t.monoQuad[0][64 + 0x12])},
    };
}

TEST_F(DirectDrawScreen, PlainFrameOnScreen) {
    for (int systemMemory : {0, 1}) {
        SCOPED_TRACE(systemMemory ? "render surface in system memory" : "work surface");
        dd->systemMemory = systemMemory;
        ASSERT_NO_FATAL_FAILURE(Open());
        // Without video memory (wine's GDI renderer) the render surface
        // falls back to system memory.
        if (systemMemory) {
            EXPECT_EQ(dd->renderInSystemMemory, 1);
        }
        Show();
        const XScreenShot shot = Grab();
        for (const Sample& s : Samples(*dd)) {
            // 256 x 224 (lines 8-231) stretched to 512 x 448.
            const int cx = 2 * s.fx + 1;
            const int cy = 2 * (s.fy - 8) + 1;
            EXPECT_EQ(Hex(ClientPixel(shot, cx, cy)), Hex(s.expected)) << s.fx << "," << s.fy;
            EXPECT_EQ(Hex(ClientPixel(shot, cx - 1, cy - 1)), Hex(s.expected)) << s.fx << "," << s.fy;
        }
        dd->ReleaseDirectDraw();
    }
}

TEST_F(DirectDrawScreen, DoubledFrameOnScreen) {
    dd->doubleSize = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    Show();
    const XScreenShot shot = Grab();
    for (const Sample& s : Samples(*dd)) {
        // 512 x 448 of the doubled picture, 1:1.
        const int cx = 2 * s.fx;
        const int cy = 2 * s.fy - 16;
        for (int dy : {0, 1})
            for (int dx : {0, 1})
                EXPECT_EQ(Hex(ClientPixel(shot, cx + dx, cy + dy)), Hex(s.expected))
                    << s.fx << "," << s.fy << " +" << dx << "," << dy;
    }
}

TEST_F(DirectDrawScreen, ScanlinesOnScreen) {
    dd->scanlineMode = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    Show();
    const XScreenShot shot = Grab();
    for (const Sample& s : Samples(*dd)) {
        // 256 x 448: every second line dimmed to 75 %, stretched to 512 wide.
        const int cx = 2 * s.fx + 1;
        const int cy = 2 * s.fy - 16;
        EXPECT_EQ(Hex(ClientPixel(shot, cx, cy)), Hex(s.expected)) << s.fx << "," << s.fy;
        EXPECT_EQ(Hex(ClientPixel(shot, cx, cy + 1)), Hex(s.dimmed)) << s.fx << "," << s.fy;
    }
}

// Each 2x filter on screen: around a diagonal line and where the four
// colour blocks meet, the window shows what the filter row draws into a
// memory surface of the screen's depth, which differs there from the plain
// doubled picture. Without MMX the filter setting draws the plain picture.
TEST_F(DirectDrawScreen, FiltersOnScreen) {
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int k = 0; k < 40; ++k) dd->screenBuffer[(20 + k) * kScreenPitch + kScreenLeft + 20 + k] = 0x20;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(dd->PrimarySurface()->GetSurfaceDesc(&desc), DD_OK);
    const int bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    ASSERT_EQ(bits, 32) << "the test display runs at 24-bit depth";

    auto drawInMemory = [&](int row) {
        std::vector<uint8_t> scratch(kScratchBytes, 0xFF);
        std::vector<uint32_t> image(512 * 480, 0);
        const BlitFrame frame = {&dd->tables, dd->lineAttributes, dd->screenBuffer + kScreenLeft,
                                 scratch.data() + kScratchShadowOffset};
        const BlitSurface surface = {reinterpret_cast<uint8_t*>(image.data()), 2048,
                                     static_cast<uint32_t>(desc.ddpfPixelFormat.dwGBitMask)};
        DrawFrame(row, 32, frame, surface, 1);
        return image;
    };
    const std::vector<uint32_t> plain = drawInMemory(2);
    // Output points: along the diagonal and at the blocks' meeting point.
    std::vector<std::pair<int, int>> points;
    for (int k : {6, 19, 33})
        for (int dy = -1; dy <= 2; ++dy)
            for (int dx = -1; dx <= 2; ++dx) points.emplace_back(2 * (20 + k) + dx, 2 * (20 + k) + dy);
    for (int dy = -2; dy <= 1; ++dy)
        for (int dx = -2; dx <= 1; ++dx) points.emplace_back(256 + dx, 240 + dy);

    for (int filter = 1; filter <= 6; ++filter) {
        SCOPED_TRACE(testing::Message() << "filter " << filter);
        dd->graphicsFilter = filter;
        dd->fullRedraw = 1;
        Show();
        const XScreenShot shot = Grab();
        const std::vector<uint32_t> expected = drawInMemory(3 + filter);
        int differFromPlain = 0;
        for (const auto& [x, y] : points) {
            const uint32_t want = expected[static_cast<size_t>(y) * 512 + x] & 0xFFFFFF;
            EXPECT_EQ(Hex(ClientPixel(shot, x, y - 16)), Hex(want)) << x << "," << y;
            if (want != (plain[static_cast<size_t>(y) * 512 + x] & 0xFFFFFF)) ++differFromPlain;
        }
        EXPECT_GT(differFromPlain, 0) << "the points do not show the filter";
    }

    // No MMX: the plain picture, 256 wide, stretched to the window.
    FillTestFrame(*dd);
    dd->hasMmx = 0;
    dd->graphicsFilter = 5;
    dd->fullRedraw = 1;
    Show();
    const XScreenShot shot = Grab();
    for (const Sample& s : Samples(*dd))
        EXPECT_EQ(Hex(ClientPixel(shot, 2 * s.fx + 1, 2 * (s.fy - 8) + 1)), Hex(s.expected)) << s.fx << "," << s.fy;
}

TEST_F(DirectDrawScreen, MessageAppearsAndDisappearsAfter1500Ms) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // 'H' at (8, 222): its left stroke is column 8, lines 222-226; plain
    // picture stretched twice from line 8.
    const int cx = 2 * 8 + 1;
    const int cy = 2 * (224 - 8) + 1;
    const uint32_t background = Rgb(255, 204, 186);  // line 224: white under red emphasis

    Show();
    EXPECT_EQ(Hex(ClientPixel(Grab(), cx, cy)), Hex(background));

    g_now = 5000;
    dd->ShowMessage("HELLO");
    g_now = 5000 + 1500;
    Show();
    EXPECT_TRUE(dd->IsMessageVisible());
    EXPECT_EQ(Hex(ClientPixel(Grab(), cx, cy)), Hex(Rgb(255, 255, 255)));

    g_now = 5000 + 1501;
    Show();
    EXPECT_FALSE(dd->IsMessageVisible());
    EXPECT_EQ(Hex(ClientPixel(Grab(), cx, cy)), Hex(background));

    // While the user types, chat text stays; the cursor blinks every 500 ms.
    typing = 1;
    g_now = 10000;
    dd->SetChatText(">A", 1);
    g_now = 10000 + 5000;  // even half-second: the cursor shows
    Show();
    const XScreenShot on = Grab();
    // '_' is the third character (x = 8 + 12 = 20), drawn on its cell's row 4.
    const int ux = 2 * 21 + 1;
    const int uy = 2 * (222 + 4 - 8) + 1;
    EXPECT_EQ(Hex(ClientPixel(on, ux, uy)), Hex(Rgb(255, 255, 255)));
    g_now = 10000 + 5500;
    Show();
    EXPECT_EQ(Hex(ClientPixel(Grab(), ux, uy)), Hex(background));
    typing = 0;
}

TEST_F(DirectDrawScreen, OverlaysLampInfoTextAndCursor) {
    ASSERT_NO_FATAL_FAILURE(Open());
    dd->diskLamp = 1;
    dd->SetInfoText("FPS:60.0");
    dd->zapperMode = 1;
    dd->zapperCursor = 1;
    dd->SetZapperAim(100, 100);
    Show();
    const XScreenShot shot = Grab();
    // Lamp: cell row 2 is all red; at (246 + 2, 12 + 2).
    EXPECT_EQ(Hex(ClientPixel(shot, 2 * 248 + 1, 2 * (14 - 8) + 1)), Hex(Rgb(255, 0, 0)));
    // 'F' at (8, 12): top row "XXXXX".
    EXPECT_EQ(Hex(ClientPixel(shot, 2 * 9 + 1, 2 * (12 - 8) + 1)), Hex(Rgb(255, 255, 255)));
    // Cursor 16 x 16 centred on the aim: row 0 is white at columns 7-8, the
    // centre is open.
    EXPECT_EQ(Hex(ClientPixel(shot, 2 * 100 + 1, 2 * (92 - 8) + 1)), Hex(Rgb(255, 255, 255)));
    EXPECT_EQ(Hex(ClientPixel(shot, 2 * 100 + 1, 2 * (100 - 8) + 1)), Hex(Rgb(224, 80, 0)));
    EXPECT_EQ(Hex(ClientPixel(shot, 2 * 93 + 1, 2 * (100 - 8) + 1)), Hex(Rgb(255, 255, 255)));

    // Clipped at the corner, and not drawn without an aim.
    dd->SetZapperAim(0, 0);
    Show();
    dd->SetZapperAim(-1, -1);
    Show();
    EXPECT_EQ(dd->GetZapperBrightness(), 0);
}

TEST_F(DirectDrawScreen, TvFrameOverlay) {
    dd->tvFrame = 1;
    dd->allLine = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    Show();
    const XScreenShot shot = Grab();
    // Plain picture, all 240 lines into 448: the bezel's border at the top
    // left corner is grey; the opening shows the picture.
    const uint32_t corner = ClientPixel(shot, 1, 1);
    EXPECT_EQ(corner >> 16, corner & 0xFF);
    EXPECT_GE(corner & 0xFF, 66u);
    EXPECT_EQ(Hex(ClientPixel(shot, 81, 75)), Hex(Rgb(224, 80, 0)));
}

TEST_F(DirectDrawScreen, ZapperLinkAndMouseAim) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(&GetZapperLink(), static_cast<ZapperLink*>(dd.get()));
    ZapperLink& link = GetZapperLink();
    link.SetZapperMode(1, 1);
    EXPECT_EQ(dd->zapperMode, 1);
    EXPECT_EQ(dd->zapperCursor, 1);
    link.SetZapperAim(60, 130);  // white
    EXPECT_GE(link.GetZapperBrightness(), 254);
    link.SetZapperAim(40, 40);  // (224, 80, 0)
    EXPECT_EQ(link.GetZapperBrightness(), 113);
    link.SetZapperAim(256, 10);
    EXPECT_EQ(link.GetZapperBrightness(), 0);

    POINT p = {2 * 128, 2 * (120 - 8)};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    Pump(2);
    int x = 0, y = 0;
    dd->AimZapperFromMouse(&x, &y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(dd->zapperX, 128);
    SetCursorPos(p.x + 1000, p.y);
    Pump(2);
    dd->AimZapperFromMouse(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(dd->zapperY, -1);

    link.SetZapperMode(0, 0);
    dd->AimZapperFromMouse(&x, &y);
    EXPECT_EQ(x, -1);
    dd.reset();
    EXPECT_EQ(GetZapperLink().GetZapperBrightness(), 0);  // back to the null link
}

TEST_F(DirectDrawScreen, ModeListAndDeviceRecreation) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_GT(dd->displayModeCount, 0);
    EXPECT_EQ(static_cast<size_t>(dd->displayModeCount), dd->displayModes.size());
    EXPECT_LE(dd->displayModeCount, 512);
    for (const DisplayModeEntry& m : dd->displayModes) {
        EXPECT_GE(m.width, 256);
        EXPECT_GE(m.height, 240);
        EXPECT_TRUE(m.bitsPerPixel == 8 || m.bitsPerPixel == 16 || m.bitsPerPixel == 24 || m.bitsPerPixel == 32);
    }
    int w = 0, h = 0, b = 0, r = 0;
    EXPECT_TRUE(dd->GetDisplayModeEntry(0, &w, &h, &b, &r));
    EXPECT_EQ(w, dd->displayModes[0].width);
    EXPECT_FALSE(dd->GetDisplayModeEntry(dd->displayModeCount, &w, &h, &b, &r));
    const int count = dd->displayModeCount;

    // "UseHEL" changed: the device is made again, the list is not doubled.
    dd->useHel = 1;
    dd->ReleaseDirectDraw();
    ASSERT_TRUE(dd->InitDirectDraw(window)) << (g_errors.empty() ? "" : g_errors[0]);
    EXPECT_EQ(dd->displayModeCount, count);
    ASSERT_TRUE(dd->CreateSurfaces(0));
    FillTestFrame(*dd);
    Show();
    EXPECT_EQ(Hex(ClientPixel(Grab(), 81, 65)), Hex(Rgb(224, 80, 0)));

    dd->SetFullscreenMode(800, 600, 32, 75);
    EXPECT_TRUE(dd->IsSameDisplayMode(800, 600, 32, 75));
    EXPECT_FALSE(dd->IsSameDisplayMode(800, 600, 32, 0));
}

TEST_F(DirectDrawScreen, SuspendResumeAndCooperativeLevel) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Show();
    EXPECT_TRUE(dd->SuspendForModeChange());
    EXPECT_FALSE(dd->SuspendForModeChange());
    EXPECT_EQ(dd->RenderSurface(), nullptr);
    dd->Render();  // nothing happens while suspended
    dd->Present();
    dd->DrawFontText(0, 0, "X");
    EXPECT_TRUE(dd->CheckCooperativeLevel());
    FillTestFrame(*dd);
    for (int y = 8; y < 120; ++y) std::memset(dd->screenBuffer + y * kScreenPitch + kScreenLeft, 0x2A, 128);
    EXPECT_TRUE(dd->ResumeAfterModeChange());
    EXPECT_EQ(dd->suspended, 0);
    EXPECT_EQ(dd->fullRedraw, 1);
    Show();
    EXPECT_EQ(Hex(ClientPixel(Grab(), 81, 65)), Hex(Rgb(112, 240, 64)));

    // A display change in window mode makes the surfaces again.
    EXPECT_TRUE(dd->CheckCooperativeLevel());
    EXPECT_NE(dd->RenderSurface(), nullptr);
    EXPECT_EQ(dd->SetDialogMode(1), true);  // window mode: nothing to do
    EXPECT_EQ(dd->dialogMode, 0);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(DirectDrawScreen, PaletteOperations) {
    ASSERT_NO_FATAL_FAILURE(Open());
    std::vector<RGBQUAD> quads(64);
    dd->GetPaletteRGBQuad(quads.data());
    EXPECT_EQ(quads[0x16].rgbRed, 224);
    EXPECT_EQ(quads[0x16].rgbGreen, 80);
    EXPECT_EQ(quads[0x16].rgbReserved, 0);
    quads[0x16] = {10, 20, 30, 99};  // blue, green, red
    dd->paletteChanged = 0;
    dd->fullRedraw = 0;
    dd->SetPaletteRGBQuad(quads.data());
    EXPECT_EQ(dd->paletteChanged, 1);
    EXPECT_EQ(dd->fullRedraw, 1);
    Show();
    EXPECT_EQ(Hex(ClientPixel(Grab(), 81, 65)), Hex(Rgb(30, 20, 10)));

    std::vector<RGBQUAD> current(128);
    dd->GetCurrentPalette(current.data());
    EXPECT_EQ(current[0x16].rgbRed, 30);
    EXPECT_EQ(current[64 + 0x0D].rgbRed, 127);  // monochrome of group 0

    std::vector<RGBQUAD> rows(8 * 256, RGBQUAD{1, 2, 3, 4});
    dd->GetColorTables(rows.data());
    EXPECT_EQ(rows[1 * 256 + 0x20].rgbGreen, 204);
    EXPECT_EQ(rows[1 * 256 + 128].rgbReserved, 4);  // left as it was

    dd->SetPalette(nullptr);
    Show();
    EXPECT_EQ(Hex(ClientPixel(Grab(), 81, 65)), Hex(Rgb(224, 80, 0)));
    dd->LoadPaletteFile("Z:\\no\\such\\file.pal");
    dd->GetPaletteRGBQuad(quads.data());
    EXPECT_EQ(quads[0x20].rgbBlue, 255);
    EXPECT_TRUE(g_errors.empty());
}

// Full screen at the display's own size: the picture is centred at the
// largest whole zoom (3 for 1024 x 768: 768 x 672 from (128, 48)).
TEST_F(DirectDrawScreen, FullScreenPicture) {
    for (int depth : {32, 16, 8}) {
        for (int sync : {0, 1}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, syncDraw " << sync);
            dd->SetFullscreenMode(1024, 768, depth, 0);
            dd->syncDraw = sync;
            ASSERT_TRUE(dd->InitDirectDraw(window));
            if (!dd->CreateSurfaces(1)) {
                ADD_FAILURE() << (g_errors.empty() ? "" : g_errors.back());
                dd->ReleaseDirectDraw();
                continue;
            }
            FillTestFrame(*dd);
            Show();
            Show();  // both buffers of the flip chain hold the picture
            const XScreenShot shot = Grab();
            for (const Sample& s : Samples(*dd)) {
                uint32_t expected = s.expected;
                if (depth == 8) {
                    // Palette slots 64-127 hold row 0: no emphasis, and line 1
                    // (colour) decides for the whole frame.
                    const int p = s.fy < 120 ? (s.fx < 128 ? 0x16 : 0x2A) : (s.fx < 128 ? 0x20 : 0x12);
                    expected = QuadRgb(dd->tables.colorQuad[0][p]);
                }
                if (depth == 16)  // 5:6:5 keeps the top bits of each component
                    expected = (expected & 0xF80000) | (expected & 0x00FC00) | (expected & 0x0000F8);
                const int x = 128 + 3 * s.fx + 1;
                const int y = 48 + 3 * (s.fy - 8) + 1;
                uint32_t seen = shot.At(x, y);
                if (depth == 16) seen = (seen & 0xF80000) | (seen & 0x00FC00) | (seen & 0x0000F8);
                EXPECT_EQ(Hex(seen), Hex(expected)) << s.fx << "," << s.fy;
            }
            EXPECT_EQ(Hex(shot.At(127, 300)), Hex(0));  // the border is cleared
            if (depth == 8) {
                // A monochrome bit on line 1 turns the whole 8-bit frame grey.
                dd->lineAttributes[1] = kLineMonochrome;
                Show();
                Show();
                EXPECT_EQ(Hex(Grab().At(128 + 3 * 40 + 1, 48 + 3 * 32 + 1)),
                          Hex(QuadRgb(dd->tables.monoQuad[0][0x16])));
            }
            EXPECT_TRUE(dd->SetDialogMode(1));
            EXPECT_EQ(dd->dialogMode, 1);
            EXPECT_TRUE(dd->SetDialogMode(0));
            EXPECT_EQ(dd->dialogMode, 0);
            // Back to a window.
            EXPECT_TRUE(dd->SuspendForModeChange());
            dd->fullscreen = 0;
            EXPECT_TRUE(dd->ResumeAfterModeChange());
            FillTestFrame(*dd);
            Show();
            EXPECT_EQ(Hex(ClientPixel(Grab(), 81, 65)), Hex(Rgb(224, 80, 0)));
            dd->ReleaseDirectDraw();
        }
    }
}

// ---------------------------------------------------------------- failures

HRESULT NoDevice(IDirectDraw7** device) {
    *device = nullptr;
    return E_NOINTERFACE;
}

TEST(DirectDrawFailure, MissingDeviceReportsAndDrawsNothing) {
    CDirectDraw dd;
    dd.errorReporter = CaptureError;
    dd.deviceFactory = NoDevice;
    g_errors.clear();
    EXPECT_FALSE(dd.InitDirectDraw(nullptr));
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "CDirectDraw:DirectX 7.0 or greater is required.");
    EXPECT_EQ(dd.Device(), nullptr);
    EXPECT_EQ(dd.displayModeCount, 0);

    EXPECT_FALSE(dd.CreateSurfaces(0));
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(g_errors[1], "CDirectDraw:DirectDraw object uninitialized.");

    // Everything else is a quiet no-op without a device.
    dd.Render();
    dd.Present();
    dd.Repaint();
    dd.DrawFontText(0, 0, "X");
    int x = 5, y = 5;
    dd.AimZapperFromMouse(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_FALSE(dd.ReleaseSurfaces());
    EXPECT_FALSE(dd.RestoreLostSurfaces());
    EXPECT_FALSE(dd.CheckCooperativeLevel());
    EXPECT_FALSE(dd.SuspendForModeChange());
    EXPECT_FALSE(dd.ResumeAfterModeChange());
    EXPECT_FALSE(dd.SetDialogMode(1));
    EXPECT_TRUE(dd.BuildColorTables());  // no screen: 8:8:8 tables
    EXPECT_EQ(dd.tables.colorPixel[0][0x16], 0xE05000u);
    dd.ReleaseDirectDraw();
}

// COM already set up in another mode on this thread: the renderer's own
// initialisation fails, and it must not give back a reference it never took
// (here the one another object took after it).
TEST(DirectDrawFailure, GivesBackOnlyTheComReferenceItTook) {
    const int before = ComInitCount();
    for (int i = 0; i < before; ++i) ComUninit();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    auto dd = std::make_unique<CDirectDraw>();
    CoUninitialize();
    ASSERT_EQ(ComInit(), S_OK);
    dd.reset();
    EXPECT_EQ(ComInitCount(), 1);
    while (ComInitCount() > 0) ComUninit();
    for (int i = 0; i < before; ++i) ComInit();
}

BOOL CALLBACK FindErrorText(HWND child, LPARAM lp) {
    char text[256] = {};
    GetWindowTextA(child, text, sizeof(text));
    if (std::strstr(text, "CDirectDraw")) *reinterpret_cast<std::string*>(lp) = text;
    return TRUE;
}

// The real error box: titled "ERROR" with the text.
TEST(DirectDrawFailure, ErrorBoxShowsTheText) {
    if (!RunningUnderWine()) GTEST_SKIP() << "needs wine with an X display";
    CDirectDraw dd;
    std::atomic<bool> done{false};
    std::string seen;
    std::thread closer([&] {
        for (int i = 0; i < 500 && !done; ++i) {
            HWND box = FindWindowA("#32770", "ERROR");
            if (box) {
                EnumChildWindows(box, FindErrorText, reinterpret_cast<LPARAM>(&seen));
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
    EXPECT_FALSE(dd.CreateSurfaces(1));
    done = true;
    closer.join();
    EXPECT_EQ(seen, "CDirectDraw:DirectDraw object uninitialized.");
}

}  // namespace
