/*
 * Moves numeric fields from a start to an end value as time passes. CTweenManager::Tween() turns a
 * tagged argument list into a CTween and keeps it in a shared list; the manager's Update() gives
 * the frame time to the tweens there and drops those that report they are done. A tween turns
 * elapsed time into a fraction t, bends it through its easing function into e, and writes its
 * fields from e. The fields are first read when the delay has passed, not when the tween is made.
 * Callbacks may add or cancel tweens in the middle of an update, so flags on the tween matter as
 * well as the list.
 */
#include "sui/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <utility>

#include "sui/Event.h"
#include "sui/Widget.h"

namespace IwTween {

namespace {

constexpr float kPi = 3.14159265358979f;

template <class T>
void storeInterp(void* field, T start, T end, float e)
{
    // The fraction is cut towards zero, not rounded: from 10 to 20 at e = 0.55 gives 15.5 and
    // stores 15, so the end value appears only when e reaches 1.
    float v = static_cast<float>(start) + (static_cast<float>(end) - static_cast<float>(start)) * e;
    *static_cast<T*>(field) = static_cast<T>(std::trunc(v));
}

}  // namespace

// ---- values ----

void CTween::ValueType::SetFromCurrentValue(Value* store, Value* other, bool delta)
{
    // With delta set, the end value was given as a distance and becomes absolute here: a field at
    // 10 with an end of 5 gives start 10 and end 15. For BOOL the sum is a logical or.
    switch (type) {
    case BOOL: store->b = *static_cast<bool*>(field); if (delta) other->b = other->b || store->b; break;
    case CHAR: store->c = *static_cast<int8_t*>(field); if (delta) other->c += store->c; break;
    case UCHAR: store->uc = *static_cast<uint8_t*>(field); if (delta) other->uc += store->uc; break;
    case SHORT: store->s = *static_cast<int16_t*>(field); if (delta) other->s += store->s; break;
    case USHORT: store->us = *static_cast<uint16_t*>(field); if (delta) other->us += store->us; break;
    case INT: store->i = *static_cast<int32_t*>(field); if (delta) other->i += store->i; break;
    case UINT: store->u = *static_cast<uint32_t*>(field); if (delta) other->u += store->u; break;
    case FLOAT: store->f = *static_cast<float*>(field); if (delta) other->f += store->f; break;
    default: break;  // inert entries of unknown tags never touch their field
    }
}

void CTween::ValueType::SetFromInterp(float e)
{
    switch (type) {
    // A bool has no values in between, so it keeps its start value until e is exactly 1.
    case BOOL: *static_cast<bool*>(field) = e == 1.0f ? endValue.b : startValue.b; break;
    case CHAR: storeInterp<int8_t>(field, startValue.c, endValue.c, e); break;
    case UCHAR: storeInterp<uint8_t>(field, startValue.uc, endValue.uc, e); break;
    case SHORT: storeInterp<int16_t>(field, startValue.s, endValue.s, e); break;
    case USHORT: storeInterp<uint16_t>(field, startValue.us, endValue.us, e); break;
    // The difference is taken in integers and only then scaled as a float, so a large start value
    // does not lose its low digits.
    case INT:
        *static_cast<int32_t*>(field) = startValue.i
            + static_cast<int32_t>(std::trunc(static_cast<float>(endValue.i - startValue.i) * e));
        break;
    case UINT: storeInterp<uint32_t>(field, startValue.u, endValue.u, e); break;
    case FLOAT: *static_cast<float*>(field) = startValue.f + (endValue.f - startValue.f) * e; break;
    default: break;
    }
}

// ---- one tween ----

void CTween::deliver(int eventType)
{
    // The lock keeps the widget alive while its handlers run, even if one of them drops the last
    // other reference. Without a live target no event is sent.
    std::shared_ptr<sui::Widget> widget = hasTarget ? target.lock() : nullptr;
    if (!widget)
        return;
    sui::TweenEvent event(eventType, this);
    widget->dispatch(event, sui::TweenEvent::AtTarget);
}

void CTween::start()
{
    // onStart and the start event come before the fields are read, so a handler may still set a
    // field and the tween takes over from there.
    started = true;
    if (onStart)
        onStart(this);
    deliver(sui::EventCode::TweenStart);
    for (ValueType& v : values) {
        v.SetFromCurrentValue(&v.startValue, &v.endValue, delta);
        // For a FROM tween the given value is where the motion begins and the current one is where
        // it ends. The swap comes after the delta sum: field 10 with delta 5 runs from 15 back to
        // 10.
        if (!toValues)
            std::swap(v.startValue, v.endValue);
    }
}

bool CTween::Update(float dt)
{
    // True tells the manager to drop the tween. One whose target widget has died ends this way
    // without onComplete, before any field is written.
    if (finished || (hasTarget && target.expired()))
        return true;
    if (paused)
        return false;
    elapsed += dt;
    if (elapsed < delay)
        return false;
    // A zero duration would divide by zero: such a tween jumps to its end in one step.
    bool instant = duration <= 0.0f;
    // The position within the current cycle: with delay 1, duration 2, one cycle done and 3.5
    // elapsed, t = (3.5 - 2 - 1) / 2 = 0.25.
    float t = instant ? 1.0f : (elapsed - static_cast<float>(cycles) * duration - delay) / duration;
    bool wrapped = false;
    float e = 0.0f;
    if (mode == ONCE || instant) {
        t = std::min(t, 1.0f);
        e = easing(t, easingParam);
    } else {
        if (t >= 1.0f) {
            t = t - std::trunc(t);
            cycles += 1;
            wrapped = true;
        }
        e = easing(t, easingParam);
        // Odd cycles run backwards by mirroring the eased value: with duration 1 and linear
        // easing, 1.25 elapsed gives t = 0.25 and e = 0.75.
        if (mode == YOYO && cycles % 2 == 1)
            e = 1.0f - e;
    }
    // e is already computed here, so an easing function changed by onStart takes effect from the
    // next step.
    if (!started)
        start();
    for (ValueType& v : values)
        v.SetFromInterp(e);
    if (mode == ONCE || instant) {
        if (t < 1.0f)
            return false;
        // The state is final before the callbacks run, so they already see isFinished() as true.
        finished = true;
        started = false;
        if (onComplete)
            onComplete(this);
        deliver(sui::EventCode::TweenComplete);
        return true;
    }
    // A repeating tween reports completion at each wrap and stays in the list; only cancelling it
    // or losing its target ends it.
    if (wrapped) {
        if (onComplete)
            onComplete(this);
        deliver(sui::EventCode::TweenComplete);
    }
    return false;
}

void CTween::Cancel()
{
    // The flag is set first because remove() may drop the last reference and destroy this tween;
    // nothing may touch a member after it.
    cancelled = true;
    if (manager)
        manager->remove(this);
}

// ---- manager ----

CTweenManager::~CTweenManager()
{
    // Listed tweens may still be held elsewhere. With the back pointer cleared, a later Cancel()
    // on them only sets the flag.
    for (auto& tween : tweens)
        tween->manager = nullptr;
}

void CTweenManager::remove(const CTween* tween)
{
    auto it = std::find_if(tweens.begin(), tweens.end(), [tween](const auto& p) { return p.get() == tween; });
    if (it != tweens.end())
        tweens.erase(it);
}

// The duration is taken as a double: the argument before the variable ones must be of a type
// that is not promoted, or reading them is undefined.
std::shared_ptr<CTween> CTweenManager::Tween(double duration, ...)
{
    auto tween = std::make_shared<CTween>(this);
    tween->duration = static_cast<float>(duration);
    va_list args;
    va_start(args, duration);
    // Arguments are read by the type each tag implies, as in Tween(0.5, FLOAT, &x, 10.0, EASING,
    // &Ease::powOut, END). Fractional values must be passed as floating point: an int given after
    // FLOAT or DELAY would be read as a double.
    for (int tag = va_arg(args, int); tag != END; tag = va_arg(args, int)) {
        switch (tag) {
        case FROM: tween->toValues = false; break;
        case ONCE: case LOOP: case YOYO: tween->mode = tag; break;
        case DELAY: tween->delay = static_cast<float>(va_arg(args, double)); break;
        case DELTA: tween->delta = true; break;
        case EASING: tween->easing = va_arg(args, EasingFn); break;
        case EASING_PARAM: tween->easingParam = static_cast<float>(va_arg(args, double)); break;
        case ONSTART: tween->onStart = va_arg(args, CallbackFn); break;
        case ONCOMPLETE: tween->onComplete = va_arg(args, CallbackFn); break;
        default: {
            CTween::ValueType v;
            v.type = tag;
            // Only the address is kept and later updates write through it, so the field must live
            // as long as the tween can run.
            v.field = va_arg(args, void*);
            switch (tag) {
            case BOOL: v.endValue.b = va_arg(args, int) != 0; break;
            case CHAR: v.endValue.c = static_cast<int8_t>(va_arg(args, int)); break;
            case UCHAR: v.endValue.uc = static_cast<uint8_t>(va_arg(args, int)); break;
            case SHORT: v.endValue.s = static_cast<int16_t>(va_arg(args, int)); break;
            case USHORT: v.endValue.us = static_cast<uint16_t>(va_arg(args, int)); break;
            case INT: v.endValue.i = va_arg(args, int); break;
            case UINT: v.endValue.u = static_cast<uint32_t>(va_arg(args, int)); break;
            case FLOAT: v.endValue.f = static_cast<float>(va_arg(args, double)); break;
            default: break;  // an unknown tag's entry stays inert
            }
            tween->values.push_back(v);
        }
        }
    }
    va_end(args);
    tweens.push_back(tween);
    return tween;
}

bool CTweenManager::Update(float dt)
{
    // A tween is counted by its state before this step: one still in its delay does not count, one
    // that finishes in this step does.
    bool running = false;
    idleRateSeen = false;
    // Callbacks may start or cancel tweens: walk a snapshot and skip what was cancelled meanwhile.
    std::vector<std::shared_ptr<CTween>> snapshot = tweens;
    for (auto& tween : snapshot) {
        if (tween->finished || tween->cancelled)
            continue;
        // A paused tween (an animation not on screen) changes nothing: it does not hold the
        // frame rate up.
        if (tween->started && !tween->paused)
            (tween->idleRate ? idleRateSeen : running) = true;
        if (tween->Update(dt))
            remove(tween.get());
    }
    return running;
}

void CTweenManager::Clear()
{
    // The flag makes an Update() that is walking its snapshot skip these tweens, as Clear() may be
    // called from a callback.
    for (auto& tween : tweens) {
        tween->cancelled = true;
        tween->manager = nullptr;
    }
    tweens.clear();
}

// ---- easing ----

namespace {
// A parameter of 0 means "not given", which is also the default of TweenSpec::easingParam.
float orDefault(float p, float d) { return p == 0.0f ? d : p; }
}

float Ease::linear(float t, float) { return t; }
// one shows the end value from the first step, while zero holds the start value; the tween still
// lasts its full duration.
float Ease::one(float, float) { return 1.0f; }
float Ease::zero(float, float) { return 0.0f; }
float Ease::powIn(float t, float p) { return std::pow(t, orDefault(p, 2.0f)); }
float Ease::powOut(float t, float p) { return p == 0.0f ? std::pow(t, 0.5f) : std::pow(t, 1.0f / p); }

float Ease::powInOut(float t, float p)
{
    float q = orDefault(p, 2.0f);
    float u = 2.0f * t;
    if (u < 1.0f)
        return 0.5f * std::pow(u, q);
    // For a whole exponent the sign keeps the second half rising, since u - 2 is negative: t =
    // 0.75 with exponent 2 gives 1 - 0.5 * 0.25 = 0.875.
    float s = (static_cast<long>(q) % 2 != 0) ? 1.0f : -1.0f;
    return 1.0f + 0.5f * s * std::pow(u - 2.0f, q);
}

float Ease::expIn(float t, float p)
{
    return t == 0.0f ? 0.0f : std::pow(orDefault(p, 2.0f), 10.0f * (t - 1.0f)) - 0.001f;
}

float Ease::expOut(float t, float p)
{
    // The curve itself would end at 1 - 2^-10, about 0.999, so the end is returned exactly.
    return t == 1.0f ? 1.0f : 1.0f - std::pow(orDefault(p, 2.0f), -10.0f * t);
}

float Ease::expInOut(float t, float p)
{
    float u = 2.0f * t;
    if (u < 1.0f)
        return 0.5f * std::pow(orDefault(p, 2.0f), 10.0f * (u - 1.0f));
    return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f)));
}

float Ease::sineIn(float t, float p)
{
    float q = orDefault(p, 1.0f);
    float c = 1.0f - std::cos(t * kPi / 2.0f);
    return q == 1.0f ? c : std::pow(c, q);
}

float Ease::sineOut(float t, float p)
{
    float q = orDefault(p, 1.0f);
    float s = std::sin(t * kPi / 2.0f);
    return q == 1.0f ? s : std::pow(s, q);
}

float Ease::sineInOut(float t, float p)
{
    float q = orDefault(p, 1.0f);
    float s = -0.5f * (std::cos(kPi * t) - 1.0f);
    return q == 1.0f ? s : std::pow(s, q);
}

float Ease::elasticIn(float t, float p)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    float period = orDefault(p, 2.0f * kPi);
    return -std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.0f - period / 4.0f) * 2.0f * kPi / period);
}

float Ease::elasticOut(float t, float p)
{
    // The wave has not quite died out at t = 1 (about 0.0005 off with the default period), so both
    // ends are returned exactly.
    if (t == 0.0f || t == 1.0f)
        return t;
    float period = orDefault(p, 2.0f * kPi);
    return std::pow(2.0f, -10.0f * t) * std::sin((t - period / 4.0f) * 2.0f * kPi / period) + 1.0f;
}

float Ease::elasticInOut(float t, float p)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    float period = orDefault(p, 2.0f * kPi);
    float u = 2.0f * t - 1.0f;
    float wave = std::sin((u - period / 4.0f) * 2.0f * kPi / period);
    if (u < 0.0f)
        return -0.5f * std::pow(2.0f, 10.0f * u) * wave;
    return 0.5f * std::pow(2.0f, -10.0f * u) * wave + 1.0f;
}

float Ease::_bounceTime(float t)
{
    // Four parabolas, each meeting the next at 1. As 7.5625 is 2.75 squared, the first reaches 1
    // at t = 1 / 2.75; the later ones dip to 0.75, 0.9375 and 0.984375.
    if (t < 1.0f / 2.75f)
        return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float Ease::bounceIn(float t, float) { return 1.0f - _bounceTime(1.0f - t); }
float Ease::bounceOut(float t, float) { return _bounceTime(t); }

float Ease::bounceInOut(float t, float)
{
    if (t < 0.5f)
        return 0.5f * (1.0f - _bounceTime(1.0f - 2.0f * t));
    return 0.5f * _bounceTime(2.0f * t - 1.0f) + 0.5f;
}

// Goes below 0 before it rises, so the field first moves away from its end: t = 0.5 gives about
// -0.088. backOut mirrors this and passes 1.
float Ease::backIn(float t, float) { return t * t * (2.70158f * t - 1.70158f); }

float Ease::backOut(float t, float)
{
    float u = t - 1.0f;
    return u * u * (2.70158f * u + 1.70158f) + 1.0f;
}

float Ease::backInOut(float t, float)
{
    float u = 2.0f * t;
    if (u < 1.0f)
        return 0.5f * u * u * (3.5949094f * u - 2.5949094f);
    u -= 2.0f;
    return 0.5f * u * u * (3.5949094f * u + 2.5949094f) + 1.0f;
}

}  // namespace IwTween
