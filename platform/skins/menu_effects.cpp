/*
 * Gives watched menus and their submenus an opening effect. An event filter catches each Show and
 * either sets the final opacity at once or runs a QVariantAnimation from 0 to 1. Each step scales
 * the window opacity and masks the menu to a growing region, a diagonal triangle or a centred
 * diamond, and clears the mask at 1. The animation is a child of the menu and is deleted when it
 * finishes or when the menu hides first.
 */
#include "platform/skins/menu_effects.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <QVariantAnimation>

#include <algorithm>

namespace {
// The part of a menu of the given size shown at progress t (0..1).
QRegion Revealed(TMenuAnimation animation, QSize size, double t)
{
    const int w = size.width();
    const int h = size.height();
    const QRegion all(0, 0, w, h);
    if (animation == TMenuAnimation::FadeDiagonal) {
        // A triangle from the top-left corner whose edge sweeps to the bottom-right one.
        const int dx = static_cast<int>(2 * w * t) + 1;
        const int dy = static_cast<int>(2 * h * t) + 1;
        return QRegion(QPolygon({QPoint(0, 0), QPoint(dx, 0), QPoint(0, dy)})).intersected(all);
    }
    // A diamond growing from the centre.
    const int cx = w / 2;
    const int cy = h / 2;
    // As with the triangle, the diamond covers the whole rectangle only at t = 1.
    const int rx = static_cast<int>(w * t) + 1;
    const int ry = static_cast<int>(h * t) + 1;
    return QRegion(QPolygon({QPoint(cx, cy - ry), QPoint(cx + rx, cy), QPoint(cx, cy + ry), QPoint(cx - rx, cy)}))
        .intersected(all);
}
}  // namespace

QString MenuAnimationName(TMenuAnimation animation)
{
    return animation == TMenuAnimation::FadeDiagonal ? QStringLiteral("[ FADE ] - FadeDiagonal")
                                                     : QStringLiteral("[ FADE ] - FadeDiagonalIn");
}

TMenuEffects::TMenuEffects(const QList<QMenu*>& menus, QObject* parent) : QObject(parent)
{
    for (QMenu* menu : menus) Watch(menu);
}

void TMenuEffects::Watch(QMenu* menu)
{
    // Submenus present when Watch runs are covered recursively.
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        if (QMenu* submenu = action->menu()) Watch(submenu);
}

double TMenuEffects::Opacity() const
{
    // Without Blend menus are opaque. Otherwise BlendValue is clamped to 0..255 and taken as a
    // fraction, never below MinimumOpacity, so 128 gives about 0.502.
    return Blend ? std::max(MinimumOpacity, std::clamp(BlendValue, 0, 255) / 255.0) : 1.0;
}

bool TMenuEffects::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) Open(menu);
    }
    // The event is not consumed, so the menu still shows as usual.
    return QObject::eventFilter(watched, event);
}

void TMenuEffects::Open(QMenu* menu)
{
    const double opacity = Opacity();
    if (!Animate) {
        // Clears any mask left by an earlier animation so the menu shows whole.
        menu->clearMask();
        menu->setWindowOpacity(opacity);
        return;
    }
    auto* animation = new QVariantAnimation(menu);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(Duration);
    const TMenuAnimation kind = Animation;
    // QPointer lets each step do nothing once the menu is destroyed while the lambda is still
    // held.
    QPointer<QMenu> target(menu);
    auto step = [target, kind, opacity](const QVariant& value) {
        if (!target) return;
        const double t = value.toDouble();
        target->setWindowOpacity(opacity * t);
        if (t >= 1.0)
            target->clearMask();
        else
            target->setMask(Revealed(kind, target->size(), t));
    };
    // Applied before start so the first frame shows nothing: zero opacity and a minimal mask.
    step(0.0);
    connect(animation, &QVariantAnimation::valueChanged, menu, step);
    // A menu closed halfway opens whole the next time.
    connect(menu, &QMenu::aboutToHide, animation, [animation, step] {
        animation->stop();
        step(1.0);
        // The animation is the context of this connection, so deleting it also ends the handler
        // for later hides.
        animation->deleteLater();
    });
    connect(animation, &QVariantAnimation::finished, animation, &QObject::deleteLater);
    animation->start();
}
