#pragma once

#include <functional>
#include <memory>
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
    void shutDown();
    // Logs the time the step just finished took (since the previous step ended) and the time
    // since the process started.
    void stepDone(const char* step);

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
    bool sdlStarted { false };
    bool engineStarted { false };
    uint64_t processStart { 0 };
    uint64_t splashStart { 0 };
    uint64_t lastStepEnd { 0 };
};
