// The main window's frame loop and housekeeping: the cadencer's frame dispatch, one game frame in its eight
// guarded blocks, the load screen, the one-second timers, resizing and full screen, closing, screenshots,
// the version string and the anti-aliasing switch.
#include "UGH_main.h"
#include "UGH_journal.h"
#include "UGH_unsavedwork.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "GLCadencer.h"
#include "GLGeomObjects.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLPostEffects.h"
#include "GLSMOpenAL.h"
#include "GLWin32Viewer.h"
#include "Graphics.h"
#include "JPEG.h"
#include "ProgramVersion.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"
#include "UGH_log.h"
#include "UGH_viewfit.h"
#include "Windows.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

std::string SnapShotName(int32_t n)
{
    return GamePath("\\screenshots\\sshot_" + std::to_string(n) + ".jpg");
}

// A step of the frame in a guard of its own: one that fails puts its tag into the caption and is told to the player
// once (TellFrameFailure), and the frame goes on behind it.
template <class F> void RunFrameStep(TForm1& form, const std::string& tag, F&& step)
{
    try {
        step();
        form.ForgetFrameFailure(tag);
    } catch (...) {
        frameerrors += tag;
        form.TellFrameFailure(tag, std::current_exception());
    }
}

} // namespace

// ---- Frame dispatch ----

void TGHThread::Execute()
{
    if (framebusy) {
        // A frame that raises must not leave framebusy set: no later tick would run a frame.
        struct TBusyClear {
            ~TBusyClear() { framebusy = false; }
        } busyClear;
        FForm->CadencerRun(framedelta);
    }
    if (!framebusy) FTerminated = true;
}

void TForm1::GLCadencer1Progress(TObject*, double deltaTime, double)
{
    // Until the start-up has made the frame object, frames run directly.
    if (!multithread || !framethread) {
        CadencerRun(deltaTime);
    } else if (!framebusy) {
        framebusy = true;
        framedelta = deltaTime;
        framethread->Execute();
    }
    VAVodadViewer1->Invalidate();
}

// ---- One frame ----

TBoundedArray<TForm1::TFrameBlock, 1, 8> TForm1::DefaultFrameBlocks()
{
    TBoundedArray<TFrameBlock, 1, 8> blocks;
    blocks[1] = [this](double deltatime) { FrameBlockB1(deltatime); };
    blocks[2] = [this](double) { ProcessItemList(); };
    blocks[3] = [this](double deltatime) { FrameBlockB3(deltatime); };
    blocks[4] = [this](double deltatime) { FrameBlockB4(deltatime); };
    blocks[5] = [this](double deltatime) { FrameBlockB5(deltatime); };
    blocks[6] = [this](double) { ProcessBasicHUD(); };
    blocks[7] = [this](double deltatime) { FrameBlockB7(deltatime); };
    blocks[8] = [this](double deltatime) { FrameBlockB8(deltatime); };
    return blocks;
}

void TForm1::CadencerRun(double deltatime)
{
    if (exiting) {
        GLCadencer1->SetEnabled(false);
        return;
    }
    framerunning = true;
    frameerrors.clear();
    try {
        if (!fsinitdone) {
            InitFullscreen();
            fsinitdone = true;
        }
        // The main menu's level lights follow its camera every frame.
        if (mmmode && mapid == "mm_map") ProcessLights();
        TakeViewSize();
        // While a question or a message waits for its answer (its box runs the frames it shows over), game time
        // stands still: no battle turn, no monster, no script, no death. A death that came meanwhile goes on once it
        // is answered.
        if (!levelbusy && !GameTimeHeld()) {
            // A departure that fails stays due: it is tried again on the next frames, told once.
            RunFrameStep(*this, "departure", [this] { GoOnWithDueDeparture(); });
            for (int32_t k = FrameBlocks.Low(); k <= FrameBlocks.High(); ++k) {
                if (cadblocks[k] && FrameBlocks[k]) RunFrameStep(*this, "b" + std::to_string(k), [&] { FrameBlocks[k](deltatime); });
            }
        }
        if (levelbusy) SetHUDText(levelname, mapname);
        ProcessLoadScreen();
        ForgetFrameFailure("frame");
    } catch (...) {
        frameerrors += " Render errors detected";
        TellFrameFailure("frame", std::current_exception());
    }
    if (!frameerrors.empty()) SetCaption(frameerrors);
    framerunning = false;
}

namespace {

// What a step of the frame does, in the player's words, by its tag.
std::string FrameStepWords(const std::string& tag)
{
    static const std::map<std::string, std::string> cWords{
        {"frame", "lay out and draw the view"},
        {"departure", "end the game that was lost or finished and go back to the main menu"},
        {"scripts", "run the level's scripts"},
        {"tooltips", "show the tooltip under the pointer"},
        {"click", "carry out the click on that button"},
        {"b1", "run the scripts, the camera and the battles' start"},
        {"b2", "show the item list"},
        {"b3", "show the battle"},
        {"b4", "show the message or the character screen"},
        {"b5", "run the battle, the music and the level-up"},
        {"b6", "show the game's bars and texts"},
        {"b7", "show the minimap and the perk panel"},
        {"b8", "show the enemies' portraits and move the roaming monsters and the level's meshes"},
        {"procbts", "lay out the game's buttons"}};
    const auto words = cWords.find(tag);
    return words != cWords.end() ? words->second : "go on";
}

} // namespace

void TForm1::TellFrameFailure(const std::string& tag, std::exception_ptr failure)
{
    if (!toldframefailures.insert(tag).second) return;
    std::string why = "an unknown fault";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
    }
    GameLog("Frame step " + tag + ": " + why);
    TMessageBoxRequest request;
    request.Kind = mtError;
    request.Caption = Application ? Application->Title() : std::string();
    // A frame's step is tried again frame after frame; the pointer's work (a tooltip, a click) when the player next
    // points or clicks.
    const std::string after = framerunning
                                  ? "\nThe game goes on and tries again; the window's title names the step while it fails."
                                  : "\nThe game goes on.";
    request.Text = FitMessageText("The game could not " + FrameStepWords(tag) + " (" + tag + "): " + why + after);
    // Game time stands still while the player reads it (GameTimeHeld).
    ShowMessageBox(request);
}

void TForm1::ForgetFrameFailure(const std::string& tag)
{
    toldframefailures.erase(tag);
}

void TForm1::FrameBlockB1(double deltatime)
{
    if (!mmmode && !loading && !levelbusy) processglobscripts();
    PositionCamera(deltatime);
    stepscale = levelsteps / 800.0;
    PositionLight();
    if (playercone->Visible()) playercone->SetVisible(false);
    // The dark cover behind a request form hides the whole view while the form is on screen, from the frame after
    // the form came; it goes with the form's answer, so that no frame after it shows the darkening alone.
    reqform_dark->SetVisible(rfmode);
    if (reqform_dark->Visible()) {
        SizeHUD(reqform_dark, scrw, scrh);
        PlaceHUD(reqform_dark, scrw / 2.0f, scrh / 2.0f);
    }
    HandleDMGPops(deltatime);
    if (btlmode) {
        player.hand[6] = activecard;
        fillefflist();
        ShowChEffects();
    } else {
        HideChEffects();
    }
    if (btlmode && (invmode || itemlistmode)) HideChEffects();
    // The first queued enemy opens a battle, never under the main menu; the later ones join it while it runs.
    if (battlelist[0] != -2 && !btlmode && !mmmode) StartBattle(0);
    if (btlmode) joinpending();
    // The paper doll wears the pictures of the armour and the hat; a slot with no valid item keeps them.
    const auto wear = [](int32_t slot, int32_t loot::*picture, int32_t& worn) {
        const int32_t id = equipped[slot];
        if (id >= items.Low() && id <= items.High()) worn = items[id].*picture;
    };
    wear(2, &loot::l_armor, player.cloth);
    wear(3, &loot::l_hat, player.hat);
    if (invmode || mmmode || rfmode) itemlistmode = false;
    inventory->SetVisible(itemlistmode);
}

void TForm1::FrameBlockB3(double deltatime)
{
    ShowBattleScreen(deltatime);
}

bool levelredraw = false;

void TForm1::FrameBlockB4(double)
{
    ProcessRequestForm();
    TellMaxHPChange(*this);
    if (levelredraw && !levelbusy) {
        levelredraw = false;
        FullMBW(viewdist);
    }
    // The character screen is laid out once a second and after changes, not every frame.
    if (invmode && uirefresh) ShowCharacterScreen();
    ResetSkyBox();
}

namespace {

// The widest a request form grows for its text: lines of about 80 characters.
constexpr float cWidestRequest = 640;

// The room a request form's buttons and picture take beside it, from the form's size before it is fitted: OK and
// the second button straddle its bottom edge, a choice's buttons stand in a column under it, the journal's paging
// buttons beside it, a gained card or item right of it.
TEdges RequestCompany(double pictureWidth)
{
    TEdges company;
    company.Bottom = 5 + 35 / 2.0;
    if (rfcase == 25) {
        int32_t choices = 0;
        for (int32_t k = 0; k <= 5; ++k)
            if (gbuttons[40 + k].caption != "-") choices = k + 1;
        company.Bottom = 60.0 * choices + 55 / 2.0;
    }
    if (rfcase == 44) company.Left = company.Right = 5 + 140;
    if (pictureWidth > 0) company.Right = std::max(company.Right, 5 + pictureWidth);
    return company;
}

// The text as the form shows it: wrapped within the form where a line is wider than it (a view narrower than the
// text), written 40 pixels inside each side. Wrapped again only when the text or the width changes.
const std::string& RequestText(const std::string& text, TGLCustomBitmapFont* font, int32_t width)
{
    static std::string source, shown;
    static int32_t shownWidth = -1;
    if (text != source || width != shownWidth) {
        source = text;
        shownWidth = width;
        const auto lineWidth = [font](std::string_view line) { return font->CalcStringWidth(line); };
        shown = font && width > 0 && WidestLine(*font, text) > width ? WrapToWidth(text, width, lineWidth) : text;
    }
    return shown;
}

} // namespace

void TForm1::ProcessRequestForm()
{
    if (!rfmode) {
        if (reqform->Visible()) {
            for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{reqform, rf_text, rf_title,
                                                                                      spellfound, founditemframe})
                object->SetVisible(false);
        }
        return;
    }
    // The form's layer draws it over the darkening and the other interface layers, under its own buttons.
    reqform->SetVisible(true);
    if (!rfimg.empty()) SetHUDMaterial(spellfound, rfimg);
    const bool scroll = rfcase == 10 || rfcase == 44;
    float baseWidth = scroll ? 500 : 400, baseHeight = scroll ? 700 : 200;
    std::string material = scroll ? "rf_scrollbg" : "ui_bg";
    bool dark = scroll; // black writing on parchment and pictures, else white
    // As wide as its widest line, up to a measure a reader follows: the texts are paragraphs the form wraps.
    float width = std::min<float>({std::max<float>(RequestWidth(), baseWidth), cWidestRequest, static_cast<float>(scrw)});
    float height = std::min<float>(baseHeight, scrh - 100);
    if (rfcase == 11) {
        material = rfimg;
        dark = true;
        if (scrh < scrw) {
            height = scrh - 50;
            width = Round((scrh - 50) / 600.0 * 800);
        } else {
            width = scrw - 50;
            height = Round((scrw - 50) / 800.0 * 600);
        }
    }
    // A gained card, an illustrated choice or a gained item shows its picture right of the form.
    const bool picture = rfcase == 5 || rfcase == 99 || (rfcase == 25 && !rfimg.empty());
    const auto pictureWidth = [](double formHeight) { return rfcase == 99 ? formHeight : formHeight * 120 / 200; };
    // Sized first, then centred on the view as it is now and made to lie whole on it with its buttons and picture.
    // Every form stands so: a notice (a new level, points gained, the end) at the top of the view stood apart from
    // every other form, over a view the darkening covers anyway.
    const auto fit = [&](double formWidth, double formHeight) {
        const TEdges company = RequestCompany(picture ? pictureWidth(formHeight) : 0);
        return FitInView({scrw / 2.0, scrh / 2.0, formWidth, formHeight}, scrw, scrh, company);
    };
    TBox box = fit(width, height);
    // The text, wrapped within the form where the view made it narrower, starts 60 pixels down; a text longer than
    // the form makes it taller, as far as the view allows, to end above the buttons on its bottom edge. A journal
    // page is as tall as the journal's longest page, so that its box and buttons stand still from page to page.
    TGLCustomBitmapFont* font = rf_text->BitmapFont();
    const std::string& source = rfcase == 0 ? NameEntryText(rftext) : rftext;
    const bool journal = !JournalTexts().empty();
    const auto lineCount = [&](double wrapWidth) {
        if (journal) return JournalLineCount(*font, static_cast<int32_t>(wrapWidth));
        const std::string& wrapped = RequestText(source, font, static_cast<int32_t>(wrapWidth));
        return static_cast<int32_t>(1 + std::count(wrapped.begin(), wrapped.end(), '\n'));
    };
    double textScale = 1;
    if (rfcase != 11 && font) {
        // A text the view has no room for even so is written smaller, wrapped anew, down to half its size. Found
        // once for the text and the form's size, not every frame.
        static std::string fittedText;
        static TBox fittedFrom, fitted;
        static double fittedScale = 1;
        const auto same = [](const TBox& a, const TBox& b) { return a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H; };
        if (fittedText != source || !same(fittedFrom, box)) {
            fittedText = source;
            fittedFrom = box;
            const double lineHeight = font->CharHeight() + font->VSpace();
            const auto needed = [&](double scale) { return 60 + lineCount((box.W - 80) / scale) * lineHeight * scale + 15; };
            if (needed(1) > box.H) box = fit(box.W, needed(1));
            for (fittedScale = 1; fittedScale > 0.5 && needed(fittedScale) > box.H;) fittedScale -= 0.05;
            fitted = box;
        }
        box = fitted;
        textScale = fittedScale;
    }
    const std::string& shown = RequestText(source, font, static_cast<int32_t>((box.W - 80) / textScale));
    // A picture keeps its shape.
    if (rfcase == 11 && width > 0 && height > 0) {
        const double scale = std::min(box.W / width, box.H / height);
        box.W = width * scale;
        box.H = height * scale;
    }
    SetHUDMaterial(reqform, material);
    PlaceBox(reqform, box);
    // The writing stands on whole pixels, crisp, whatever the form's width: an odd width puts its edge half way.
    const float left = std::round(LeftEdge(reqform)), top = std::round(TopEdge(reqform));
    const float shade = dark ? 0.0f : 1.0f;
    for (TGLHUDText* text : {rf_title, rf_text}) {
        text->SetVisible(true);
        const TVector4f& colour = text->ModulateColor()->Color();
        if (colour.X != shade || colour.Y != shade || colour.Z != shade) text->ModulateColor()->SetColor(shade, shade, shade);
    }
    PlaceHUD(rf_title, left + 20, top + 20);
    SetHUDText(rf_title, rftitle);
    PlaceHUD(rf_text, left + 40, top + 60);
    if (const float scale = static_cast<float>(textScale); rf_text->Scale()->X() != scale)
        rf_text->Scale()->SetVector(scale, scale, 1);
    SetHUDText(rf_text, shown);
    spellfound->SetVisible(picture);
    if (picture) {
        SizeHUD(spellfound, static_cast<float>(pictureWidth(box.H)), reqform->Height());
        PlaceHUD(spellfound, RightEdge(reqform) + 5 + spellfound->Width() / 2, reqform->Position()->Y());
    }
    // A found item's picture gets the item list's frame: a sword's or a bow's picture is its glyph on clear ground
    // (worn, it stands behind the paper doll), so only the items drawn on a tile showed an edge.
    const bool framed = picture && rfcase == 99;
    founditemframe->SetVisible(framed);
    if (framed) {
        SetHUDMaterial(founditemframe, "sframe_1");
        SizeHUD(founditemframe, spellfound->Width(), spellfound->Height());
        PlaceHUD(founditemframe, spellfound->Position()->X(), spellfound->Position()->Y());
    }
}

void TForm1::FrameBlockB5(double deltatime)
{
    // The teleport glow fades out over its second.
    if (glowtime > 0) {
        glowtime -= deltatime;
        glowlevel = std::clamp(static_cast<int32_t>(Round(glowtime * 10)), 0, 10);
        SizeHUD(teleport_glow, scrw, scrh);
        PlaceHUD(teleport_glow, scrw / 2.0f, scrh / 2.0f);
        teleport_glow->SetVisible(true);
        TGLColor* diffuse = teleport_glow->Material()->FrontProperties()->Diffuse();
        diffuse->SetAlpha(glowlevel / 10.0f);
    } else {
        teleport_glow->SetVisible(false);
    }
    ControlMusic();
    ControlBattle(deltatime);
    // The oldest waiting request comes on screen once the one before it is answered.
    if (!rfmode && rfqueue[1].active) DisplayRequestForm();
    if (btlmode && !invmode && !mmmode) {
        // In the player's turn the battle shows the targeted enemy.
        if (btlturn == 0) shownenemy = opponent.enem_id;
        VisualizeBattle(shownenemy);
    }
    LevelUp();
    halfw = static_cast<int32_t>(Round(scrw / 2.0));
    halfh = static_cast<int32_t>(Round(scrh / 2.0));
    fullw = scrw;
    fullh = scrh;
}

void TForm1::FrameBlockB7(double)
{
    // The item list covers it, but for its bottom edge, which would stand under the list as a stray line.
    const bool shown = minimapon && !invmode && !itemlistmode && !mmmode && !btlmode;
    // What changed while it was hidden (a load, a new game, a battle) shows as it comes back.
    const bool appearing = shown && !minimap->Visible();
    minimap->SetVisible(shown);
    if (appearing) WorkOnMinimap();
    if (shown) {
        SizeHUD(minimap, 200, 200);
        PlaceHUD(minimap, minimap->Width() / 2 + 10, scrh - minimap->Height() / 2 - 40);
    }
    ProcessPerkPanel();
}

void TForm1::FrameBlockB8(double deltatime)
{
    RunFrameStep(*this, "procbts", [this] { ProcessButtons(); });
    ShowEnemyPortraits();
    fmbtime += deltatime;
    fmbrate = lessredraws ? 100 : 1000;
    if (fmbtime > 1.0 / fmbrate) {
        ProcessFreemeshBehaviour(fmbtime);
        fmbtime = 0;
    }
    ProcessWanderers(deltatime);
}

// ---- Load screen ----

void TForm1::LoadScreenPictureSize(int32_t width, int32_t height, float& pictureWidth, float& pictureHeight)
{
    const double scale = height < width ? height / 768.0 : width / 1024.0;
    pictureWidth = static_cast<float>(819.2 * scale);
    pictureHeight = static_cast<float>(614.4 * scale);
}

void TForm1::ProcessLoadScreen()
{
    if (!levelbusy) {
        SetHUDMaterial(loadscr_f, "---");
        dcload->SetVisible(false);
        loadingname.clear();
        return;
    }
    dcload->SetVisible(true);
    SetHUDMaterial(loadscr_b, "etex_" + std::to_string(envindex) + "_0");
    SetHUDMaterial(loadscr_f, "loadscr_" + std::to_string(loadscrno));
    const float centreX = scrw / 2.0f, centreY = scrh / 2.0f;
    PlaceHUD(loadscr_b, centreX, centreY);
    SizeHUD(loadscr_b, scrw, scrh);
    float pictureWidth = 0, pictureHeight = 0;
    LoadScreenPictureSize(scrw, scrh, pictureWidth, pictureHeight);
    PlaceHUD(loadscr_f, centreX, centreY);
    SizeHUD(loadscr_f, pictureWidth, pictureHeight);
    PlaceHUD(loadtxt, 10, 10);
    SetHUDText(loadtxt, levelsaving ? strarr[302] : strarr[301]);
    PlaceHUD(levelname, 10, 40);
    levelname->SetVisible(true);
    // A map is read whole before it replaces the level: mapname still names the level before.
    SetHUDText(levelname, loadingname.empty() ? mapname : loadingname);
}

void TForm1::PaintLoadScreen()
{
    ProcessLoadScreen();
    VAVodadViewer1->Invalidate();
    // The messages handled while a level is read or built (a click on Load again, a key) ask about no unsaved work:
    // the work was asked about before the read, and the level is half replaced.
    const TWorkQuestionsHeld held;
    if (Application) Application->ProcessMessages();
}

std::function<void(const std::string&)> TForm1::LoadScreenProgress()
{
    loadscrno = Random(loadscrcount);
    return [this, last = std::chrono::steady_clock::time_point{}](const std::string& name) mutable {
        // Reading a big map does not spend its time repainting: a tenth of a second between paints.
        if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(100)) return;
        loadingname = name;
        PaintLoadScreen();
        last = std::chrono::steady_clock::now();
    };
}

// ---- Timers ----

void TForm1::Timer1Timer(TObject*)
{
    uirefresh = true;
}

std::string TForm1::FrameRateCaption(const std::string& version, const std::string& fpsText, int32_t viewdist,
                                     int32_t mbdcount)
{
    return "Mirefall v. " + version + ". FPS: " + fpsText + ". View dist.: " + std::to_string(viewdist) +
           " MBD count: " + std::to_string(mbdcount);
}

void TForm1::Timer2Timer(TObject*)
{
    SetCaption(FrameRateCaption(appversion, VAVodadViewer1->FramesPerSecondText(1), viewdist, mbdcount));
    curfps = static_cast<int32_t>(Round(VAVodadViewer1->FramesPerSecond()));
    VAVodadViewer1->ResetPerformanceMonitor();
    // The view distance waits for the next second when its refresh fails, and while game time stands still: the
    // settings that edit it, or a question, may be open.
    try {
        if (!GameTimeHeld()) AutoAdjustMbd(curfps);
    } catch (const std::exception& e) {
        GameLog(std::string("The view distance was not adjusted: ") + e.what());
    }
    lastpx = playerx;
    lastpy = playery;
    GLSMOpenAL1->SetMasterVolume(soundvol / 100.0f);
}

// ---- Window size and full screen ----

TPoint TForm1::MinimumClientSize(int32_t width, int32_t height)
{
    return TPoint{std::max(width, 1024), std::max(height, 576)};
}

void TForm1::FormResize(TObject*)
{
    const TPoint client = MinimumClientSize(ClientWidth(), ClientHeight());
    if (client.X != ClientWidth()) SetClientWidth(client.X);
    if (client.Y != ClientHeight()) SetClientHeight(client.Y);
    uirefresh = true;
    TakeViewSize();
    // The played cards go back to their resting points at the ends of the hand row.
    const TBattleLayout battle = BattleLayoutNow();
    PlaceBox(usedcard, battle.EnemyCard);
    PlaceBox(usedcard2, battle.PlayerCard);
    enemycardposx = usedcard->Position()->X();
    enemycardposy = usedcard->Position()->Y();
    playercardposx = usedcard2->Position()->X();
    playercardposy = usedcard2->Position()->Y();
    ProcessLoadScreen();
    PixelateShader->SetPixelWidth(ClientWidth() / 800.0f);
    PixelateShader->SetPixelHeight(ClientWidth() / 600.0f);
}

void TForm1::TakeViewSize()
{
    // A hidden full-screen window lays the interface out at the full-screen size.
    const bool shown = !fullscreen || Visible();
    const int32_t width = shown ? VAVodadViewer1->Width() : fswidth;
    const int32_t height = shown ? VAVodadViewer1->Height() : fsheight;
    if (width == scrw && height == scrh) return;
    scrw = width;
    scrh = height;
    // The screens laid out on demand are laid out again; so is every panel shown, at once when the size changes
    // between frames, so that no frame draws it on the view with the place it had on the view before.
    uirefresh = true;
    // Outside a frame no block guards them; the next frame lays them out again anyway.
    try {
        if (itemlistmode) SetupItemList();
        if (framerunning || levelbusy) return;
        ProcessRequestForm();
        if (invmode) ShowCharacterScreen();
        ProcessPerkPanel();
        ProcessItemList();
    } catch (const std::exception& e) {
        GameLog(std::string("The panels were not laid out for the view's new size: ") + e.what());
    }
}

void TForm1::InitFullscreen()
{
    if (fullscreen) {
        // The windowed state and bounds are kept on the way in (not again while full screen lasts) and come back on
        // the way out; out of the maximised state first, so that the bounds kept are the window's own.
        if (!windowedbounds) {
            windowedmaximized = WindowState() == wsMaximized;
            SetWindowState(wsNormal);
            windowedbounds = TRect{Left(), Top(), Left() + Width(), Top() + Height()};
        }
        // The window manager's own full-screen state puts the window above the desktop's panels, where a maximised
        // window would stop at them; without a window manager the bounds alone cover the screen.
        SetFullScreen(true);
        SetFormStyle(fsStayOnTop);
        SetBorderStyle(bsNone);
        TDevMode screen;
        if (EnumDisplaySettings(ENUM_CURRENT_SETTINGS, screen)) {
            SetBounds(0, 0, static_cast<int32_t>(screen.dmPelsWidth), static_cast<int32_t>(screen.dmPelsHeight));
        }
    } else if (const std::optional<TRect> bounds = std::exchange(windowedbounds, std::nullopt)) {
        SetFormStyle(fsNormal);
        SetBorderStyle(bsSizeable);
        SetBounds(bounds->Left, bounds->Top, bounds->Width(), bounds->Height());
        SetFullScreen(false);
        if (windowedmaximized) SetWindowState(wsMaximized);
    } else {
        SetFormStyle(fsNormal);
        SetBorderStyle(bsSizeable);
        SetWindowState(wsNormal);
        SetWindowState(wsMaximized);
    }
    VAVodadViewer1->Invalidate();
}

// ---- Closing ----

void TForm1::FormCloseQuery(TObject*, bool& CanClose)
{
    // In full screen the game's own view asks, and its answer exits.
    if (fullscreen) {
        ShowRequestForm("", strarr[345], 1, 30, 0, "");
        CanClose = false;
        return;
    }
    TMessageBoxRequest request;
    request.Kind = mtConfirmation;
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = strarr[345];
    request.Buttons = mbsYesNo;
    request.Default = mrYes;
    // Game time stands still while the question waits (GameTimeHeld).
    const bool quit = ShowMessageBox(request) == mrYes;
    CanClose = quit && MayExit();
}

bool TForm1::MayExit()
{
    return MayDropAllUnsavedWork();
}

void TForm1::FormClose(TObject*, TCloseAction&)
{
    ExitGame();
}

void TForm1::ExitGame()
{
    // The application is asked to end once; the next frame stops the cadencer.
    if (exiting) return;
    exiting = true;
    cleargslist();
    // Only in memory: closing writes no file.
    musicon = false;
    soundon = false;
    try {
        GLSphere1->Behaviours()->Clear();
    } catch (...) {
        GameLog("The music could not be stopped on exit");
    }
    GLSMOpenAL1->SetActive(false);
    if (Application) Application->Terminate();
}

void TForm1::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_SYSCOMMAND && Message.WParam == SC_MINIMIZE) {
        if (Application) Application->Minimize();
        return;
    }
    TForm::WndProc(Message);
}

// ---- Screenshots ----

std::string TForm1::SaveSnapShot(TBitmap& bitmap)
{
    try {
        if (!ForceDirectories(GamePath("\\screenshots"))) {
            throw Exception("the folder " + ResolvePath(GamePath("\\screenshots")) + " cannot be made");
        }
        int32_t n = 1;
        while (FileExists(SnapShotName(n))) ++n;
        const std::string fileName = ResolvePath(SnapShotName(n));
        TJPEGImage jpeg;
        jpeg.Assign(&bitmap);
        jpeg.SaveToFile(fileName);
        return fileName;
    } catch (const std::exception& e) {
        GameLog(std::string("The screenshot was not saved: ") + e.what());
    }
    return std::string();
}

void TForm1::TakeSnapShot()
{
    try {
        const std::unique_ptr<TBitmap> bitmap(VAVodadViewer1->CreateSnapShotBitmap());
        SaveSnapShot(*bitmap);
    } catch (const std::exception& e) {
        GameLog(std::string("The screenshot was not taken: ") + e.what());
    }
}

// ---- Version and anti-aliasing ----

std::string GetAppVersionStr()
{
    const TFileVersion version = ProgramFileVersion();
    return std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
           std::to_string(version.Release) + "." + std::to_string(version.Build);
}

void TForm1::SwitchAA(int32_t i)
{
    static constexpr std::array<TGLAntiAliasing, 5> cModes{aaNone, aa2x, aa4x, aa8x, aa16x};
    if (i < 0 || i >= static_cast<int32_t>(cModes.size())) return;
    VAVodadViewer1->Buffer()->SetAntiAliasing(cModes[static_cast<std::size_t>(i)]);
}
