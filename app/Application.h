#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class AutoTestFile;
class Cloud;
class DesignScreen;
class SplashScreen;
class Y3DCloudMan;
class Y3DSettings;

// One run of the application: start-up, the splash period, the main loop and the shutdown in
// their fixed order. main owns it; everything here runs on the main thread.
class Application {
public:
    // registerLaterClasses registers the widget classes of the folders that come after the shell
    // (panels, print views...); it runs once the UI engine has its own classes, before the main
    // screen is built.
    // makeCloudMan makes the cloud glue of a later folder (the library browser); without it the
    // run has the shell's own, which shows no library.
    explicit Application(std::function<void()> registerLaterClasses = {},
                         std::function<std::unique_ptr<Y3DCloudMan>()> makeCloudMan = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The whole run; returns the process exit status.
    int run(int argc, char** argv);

    // The CA bundle of encrypted requests: the bundle in the "-d" folder when it is there, else
    // empty for the system's certificate store.
    static std::string caBundlePath(const std::string& dataFolder);

private:
    int startUp(int argc, char** argv);
    void splashPeriod();
    void mainLoop();
    // Logs the first frame drawn once the main window starts, in the turn that drew it.
    void watchForFirstFrame();
    void shutDown();
    // Logs the time the step just finished took (since the previous step ended) and the time
    // since the process started.
    void stepDone(const char* step);
    // Whether the desktop asked the run to end (a signal): start-up stops making more of the
    // run and goes to its shutdown.
    bool endRequested();
    // The desktop's request, once the main loop's engine has seen it: what the user has not saved
    // is noted for recovery and the printer agent is told to end, before anything slow.
    void endAtDesktopsRequest();
    // Tells the printer agent to end once its jobs are done, once, unless another copy of the
    // application still uses it.
    void tellAgentToEnd();

    std::function<void()> registerLaterClasses;
    std::function<std::unique_ptr<Y3DCloudMan>()> makeCloudMan;
    std::string sharedFolder;
    std::unique_ptr<Y3DSettings> settings;
    std::unique_ptr<Y3DCloudMan> cloudMan;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<DesignScreen> designScreen;
    std::shared_ptr<SplashScreen> splash;
    // The UI action recorder, with "-D autotest" only; it outlives the main screen.
    std::unique_ptr<AutoTestFile> recorder;
    std::string fileToOpen;
    // The main screen's init ran: it has a window and scenes.
    bool designScreenReady { false };
    bool settingsLoaded { false };
    // Guards the agent's end between the main thread and the last resort of a late end.
    std::mutex agentEndMutex;
    bool agentEndHandled { false };
    bool sdlStarted { false };
    bool engineStarted { false };
    uint64_t processStart { 0 };
    uint64_t splashStart { 0 };
    uint64_t lastStepEnd { 0 };
    int firstFrameStep { -1 };
};
