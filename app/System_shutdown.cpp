// Shutdown and restart of the application object.
#include "app/System.h"
#include "core/QNSys.h"

void CSystem::WaitForBackgroundWork()
{
    // A forced quit may come while a save is written or a level loads; the
    // services those threads use must outlive them. The save ends in the
    // save system's own step (its thread waits for the frame's tick).
    m_services.saves->FinishSaving();
    // A load's thread may wait for a frame that no longer comes.
    m_services.menus->StopLoadingThread();
    while (m_services.saves->IsSaving() || m_services.menus->IsLoadingThreadRunning())
        QNSys::Sleep(10);
}

void CSystem::Shutdown()
{
    if (m_shutDown)
        return;
    JoinInitThread();
    WaitForBackgroundWork();
    m_services.resources->SaveShaderCache();
    // From here on the save system refuses new saves (it reads this flag).
    m_shutDown = true;

    // The order follows ownership: whatever holds a thing lets go of it
    // before the thing's own service ends (start-up built them the other
    // way round). The menus hold pages, dialogs and script objects; the
    // scripts hold the level's entities; the 2D animations' plays point at
    // entities; foliage owns its batch meshes, which are world entities;
    // the scene parameters hold the sun's flare.
    m_services.menus->Shutdown();
    m_services.menus->ReleaseHeldObjects();
    m_services.scripts->Shutdown();
    m_services.animatix->Shutdown();
    m_services.world->ClearAnimationEvents();
    m_services.video->Shutdown();
    m_services.renderer->ShutdownSceneParams();
    m_services.scene->ShutdownFoliage();
    // The world's entities hold lens-flare definitions (a flare entity
    // keeps the one it draws), the skeletons' blend trees and custom
    // animations, and their sectors; all of these end after them.
    m_services.world->Destroy();
    m_services.animation->ShutdownBlendTrees();
    m_services.scene->ClearLensFlares();
    m_services.scene->ShutdownSectorGraphs();
    m_services.console->Shutdown();
    // Closed windows and the items queued for destruction (a page, the
    // dialogs it keeps) hold skins, whose atlases hold textures, and fonts
    // and curves: they go here, while all of those still exist; nothing
    // queues another item after this.
    m_services.ui->Clear();
    m_services.ui->DestroyDeferredItems();

    m_services.renderer->ShutdownDecalShaders();
    m_services.drawing->ShutdownWaterGenerator();
    m_services.animatix->ShutdownRenderer();
    m_services.scene->ReleaseFoliageRenderer();
    m_services.drawing->ShutdownParticleRenderer();
    m_services.resources->ShutdownFonts();
    m_services.drawing->ShutdownLineRender();
    m_services.renderer->ReleaseResources();
    m_services.resources->ShutdownResourceSet();
    m_services.drawing->ReleaseFlareBuffers();
    m_services.drawing->ReleaseLightningBuffers();
    m_services.drawing->ShutdownParticleLights();
    m_services.resources->ReleaseSkinProfiles();

    m_services.renderer->FlushFrame(true);
    m_services.renderer->Shutdown();
    m_services.renderer->SaveThumbnailCache();
    m_services.resources->SaveMaterialCache();

    m_services.sound->Destroy();
    m_services.jobs->StopThreads();
    m_services.world->ShutdownDecals();
    m_services.physics->Quit();
    m_services.lighting->Release();
    m_services.gamepad->ShutdownPad();
    m_services.mouse->ShutdownMouse();
    m_services.inputBindings->UnregisterCommands();
    m_services.animation->ClearCurves();
    m_services.scene->ClearTypes();
    m_services.saves->Shutdown();
    m_services.files->StopArchiveReader();
}

void CSystem::Restart()
{
    m_services.jobs->WaitGroupPumpingMessages(1);
    m_services.menus->EndCutscene();
    m_services.menus->ClearMenuStack(true, true);
    m_services.ui->Clear();

    m_services.scripts->CallWorld("StopGame");
    m_services.sound->ForcedTick();
    m_services.scripts->CallWorld("Release");
    m_services.sound->ForcedTick();

    m_services.world->ClearObjectLists();
    m_services.scripts->CallWorld("Initialize");
    m_services.world->DeletePendingObjects();

    m_services.physics->ShutdownWorld();
    m_services.menus->FetchScriptMenuManager();
    m_services.physics->InitWorld();

    m_services.console->ResetToDefaults();
    m_services.saves->ApplyPlatformLanguage();
    m_services.options->LoadOptions(true);

    if (m_videoInstance != 0)
    {
        m_services.video->StartPlayback(m_videoInstance, 0.0f);
        m_services.video->PlayMovie(m_videoInstance, "data\\cs\\intro.lst", Vec3());
    }

    m_loadingScreenId = m_services.animatix->StartAnimation("dn\\hud\\loading_menu.aix", 0.2f, 0, true, true);
    if (m_loadingScreenId != -1)
        m_services.animatix->SetChildVisible(m_loadingScreenId, "progress_all", false);

    m_startupState.exchange(1);
    m_mainMenuStarted = false;
    m_startRequested = false;
    m_services.menus->Initialize(true);
}
