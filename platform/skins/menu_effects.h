#pragma once
// TMenuEffects: blending (opacity 0..255) and the opening animation of a group of pop-up menus,
// as the skinned menus offer them. The values are read each time a menu opens, so a change
// shows on the next opening. Window opacity needs a compositing desktop; without one the menus
// open opaque, and the animation still reveals them.

#include <QList>
#include <QObject>

class QMenu;

enum class TMenuAnimation {
    FadeDiagonal,    // fades in while it unrolls from the top-left corner
    FadeDiagonalIn,  // fades in while it opens from the centre
};

// The animation's name as the skin engine lists it, such as "[ FADE ] - FadeDiagonal".
QString MenuAnimationName(TMenuAnimation animation);

class TMenuEffects : public QObject {
    Q_OBJECT
public:
    // Watches the menus and their submenus; they must outlive nothing here (a menu may go first).
    TMenuEffects(const QList<QMenu*>& menus, QObject* parent);

    bool Blend = false;
    int BlendValue = 255;
    bool Animate = false;
    TMenuAnimation Animation = TMenuAnimation::FadeDiagonal;

    // The opacity a menu settles at when it has opened. A blending value near 0 would make the
    // menus vanish, so the opacity never goes below MinimumOpacity; the value itself is kept.
    double Opacity() const;
    static constexpr double MinimumOpacity = 0.25;
    // Milliseconds an opening animation lasts.
    static constexpr int Duration = 160;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QMenu* menu);
    void Open(QMenu* menu);
};
