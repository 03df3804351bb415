#include "FramePacer.h"

namespace gloam::app {

bool FramePacer::pictureDue(int targetFrameRate) {
    const double stepRate = step_ > 0 ? 1.0 / step_ : 60;
    double rate = paced_ ? (targetFrameRate >= 1 ? targetFrameRate : stepRate) : kUnpacedPictureRate;
    if (rate > stepRate) rate = stepRate;
    // Within a thousandth of a frame counts as due: sums of steps are not exact.
    const bool due = pictureIn_ <= step_ * 1e-3;
    if (due) {
        pictureIn_ += 1.0 / rate;
        if (pictureIn_ < 0) pictureIn_ = 0;
    }
    pictureIn_ -= step_;
    return due;
}

double FramePacer::nextStart(double now) {
    if (!paced_) return now;
    deadline_ += step_;
    if (deadline_ < now - kMaxLag) deadline_ = now;
    return deadline_;
}

}  // namespace gloam::app
