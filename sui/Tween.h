#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace sui {
class Widget;
}

// Tweens: numeric fields animated from a start to an end value over a duration.
namespace IwTween {

// Tags of the variadic list given to CTweenManager::Tween.
enum Tag : int {
    BOOL = 256,
    CHAR = 257,
    UCHAR = 258,
    SHORT = 259,
    USHORT = 260,
    INT = 261,
    UINT = 262,
    FLOAT = 263,
    FROM = 264,
    ONCE = 265,
    LOOP = 266,
    YOYO = 267,
    DELAY = 268,
    DELTA = 269,
    EASING = 270,
    EASING_PARAM = 271,
    ONSTART = 272,
    ONCOMPLETE = 273,
    END = 275,
};

class CTween;
class CTweenManager;

using EasingFn = float (*)(float t, float param);
using CallbackFn = void (*)(CTween*);

struct Ease {
    static float linear(float t, float p);
    static float one(float t, float p);
    static float zero(float t, float p);
    static float powIn(float t, float p);
    static float powOut(float t, float p);
    static float powInOut(float t, float p);
    static float expIn(float t, float p);
    static float expOut(float t, float p);
    static float expInOut(float t, float p);
    static float sineIn(float t, float p);
    static float sineOut(float t, float p);
    static float sineInOut(float t, float p);
    static float elasticIn(float t, float p);
    static float elasticOut(float t, float p);
    static float elasticInOut(float t, float p);
    static float bounceIn(float t, float p);
    static float bounceOut(float t, float p);
    static float bounceInOut(float t, float p);
    static float backIn(float t, float p);
    static float backOut(float t, float p);
    static float backInOut(float t, float p);
    static float _bounceTime(float t);
};

// The settings of a tween; a default-constructed one lasts one second.
struct TweenSpec {
    float duration { 1.0f };
    float delay { 0.0f };
    bool delta { false };
    int mode { ONCE };
    EasingFn easing { &Ease::linear };
    float easingParam { 0.0f };
    CallbackFn onStart { nullptr };
    CallbackFn onComplete { nullptr };
};

class CTween : public TweenSpec {
public:
    union Value {
        bool b;
        int8_t c;
        uint8_t uc;
        int16_t s;
        uint16_t us;
        int32_t i;
        uint32_t u;
        float f;
    };

    struct ValueType {
        int type { FLOAT };
        void* field { nullptr };
        Value endValue {};
        Value startValue {};

        void SetFromCurrentValue(Value* store, Value* other, bool delta);
        void SetFromInterp(float e);
    };

    explicit CTween(CTweenManager* owner) : manager(owner) {}

    bool Update(float dt);
    void Cancel();

    bool isFinished() const { return finished; }
    bool isStarted() const { return started; }
    bool isCancelled() const { return cancelled; }
    int getCycles() const { return cycles; }

    bool hasTarget { false };
    std::weak_ptr<sui::Widget> target;
    float elapsed { 0.0f };
    bool toValues { true };
    bool cancelled { false };
    bool finished { false };
    bool started { false };
    bool paused { false };  // time does not pass while set (an animation that is not on screen)
    // A slow change (a caret's fade) that the idle frame rate shows well enough: it keeps frames
    // coming, but not at the fast rate.
    bool idleRate { false };
    int cycles { 0 };
    std::vector<ValueType> values;
    CTweenManager* manager { nullptr };

private:
    friend class CTweenManager;
    void start();
    void deliver(int eventType);
};

class CTweenManager {
public:
    CTweenManager() = default;
    ~CTweenManager();
    CTweenManager(const CTweenManager&) = delete;
    CTweenManager& operator=(const CTweenManager&) = delete;

    // Tags and their arguments follow the duration; the list ends with END.
    std::shared_ptr<CTween> Tween(double duration, ...);
    // Advances every tween; whether one that wants the fast frame rate is running. Whether one
    // content with the idle rate runs is then idleRateRunning().
    bool Update(float dt);
    bool idleRateRunning() const { return idleRateSeen; }
    void Clear();

    size_t size() const { return tweens.size(); }
    void remove(const CTween* tween);

private:
    std::vector<std::shared_ptr<CTween>> tweens;
    bool idleRateSeen { false };
};

}  // namespace IwTween
