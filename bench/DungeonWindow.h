// The main window started on the demo adventure the build writes into the program folder, its start map built
// around the player standing on the map's start, for the frame benchmarks that render the game; and a fire lit in
// view there.
#pragma once

#include "UGH_data.h"
#include "UGH_main.h"

#include "FileUtils.h"
#include "GLCadencer.h"
#include "GLFireFX.h"
#include "GLGeomObjects.h"

#include <exception>
#include <memory>

// Nil when the start-up or the map fails (the benchmark skips).
inline std::unique_ptr<TForm1, TFreeDeleter> DungeonWindow()
{
    ResetGameTables();
    gamedir = ProgramFolder();
    std::unique_ptr<TForm1, TFreeDeleter> form(new TForm1(nullptr));
    try {
        form->FormCreate(form.get());
        // Frames are run by hand.
        form->GLCadencer1->SetEnabled(false);
        LoadMap(GamePath("\\levels\\startmap.map"));
        mmmode = false;
        ingame = true;
        form->BuildLevel();
        form->GoToStart();
        form->CheckAvisars(playerx, playery);
        form->FullMBW(viewdist);
        form->ProcessLights();
        // The camera reaches the player's cell before the frames are timed.
        camsnap = true;
        form->CadencerRun(1.0 / 60);
    } catch (const std::exception&) {
        return nullptr;
    }
    return form;
}

// A fire carrier as the game makes one for a free mesh, half a cell ahead of the camera and below its eyes (in
// front of whatever closes the cell ahead), burning with the game's fire manager; the fire has burnt for two
// seconds. The carrier is a child of the level's dcgameb.
inline TGLSphere* LightFireAhead(TForm1& form)
{
    auto* carrier = TGLBaseSceneObject::CreateAsChild<TGLSphere>(form.dcgameb);
    carrier->SetRadius(0.1f);
    carrier->SetSlices(5);
    TVector4f at = form.mcam->AbsolutePosition();
    const TVector4f ahead = form.mcam->AbsoluteDirection();
    for (int c = 0; c < 3; ++c) at.V[c] += 15 * ahead.V[c];
    carrier->Position()->SetPoint(at.X, at.Y, at.Z - 3);
    (new TGLBFireFX(carrier->Effects()))->SetManager(form.GLFireFXManager1);
    for (int frame = 1; frame <= 120; ++frame)
        form.GLFireFXManager1->DoProgress(TProgressTimes{1.0 / 60, frame / 60.0});
    return carrier;
}
