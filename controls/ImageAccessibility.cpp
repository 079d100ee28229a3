// SPDX-License-Identifier: MIT
#include "controls/ImageAccessibility.h"

#include "controls/PImageProgress.h"
#include "controls/PImageRect.h"

#include <QAccessibleWidget>

namespace {

// Describes the image controls to assistive tools through a factory registered once with Qt. The
// factory picks an interface by class name: a progress bar gets TImageProgressAccessible, which
// reads value and range live from the widget, and an image strip gets a plain graphic. Other
// classes get nullptr, which leaves them to Qt's other factories.
class TImageProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TImageProgressAccessible(TImageProgress* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes, the void pointer must address the value
        // interface's own subobject.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Value)
            return QAccessibleWidget::text(kind);
        // 64-bit arithmetic keeps extreme Min and Max values from overflowing.
        const qint64 range = qint64(Bar()->Max()) - Bar()->Min();
        if (range <= 0)
            return {};
        // Position may lie outside the range, so the percentage is clamped to 0 to 100, while
        // currentValue reports it raw. Position 50 in 0 to 200 reads "25%".
        const qint64 done = qBound<qint64>(0, qint64(Bar()->Position()) - Bar()->Min(), range);
        return QString::number(done * 100 / range) + u'%';
    }

    QVariant currentValue() const override { return Bar()->Position(); }
    void setCurrentValue(const QVariant&) override {} // shows progress, takes no input
    QVariant maximumValue() const override { return Bar()->Max(); }
    QVariant minimumValue() const override { return Bar()->Min(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TImageProgress* Bar() const { return static_cast<TImageProgress*>(widget()); }
};

QAccessibleInterface* ImageAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TImageProgress"))
        return new TImageProgressAccessible(static_cast<TImageProgress*>(object));
    if (className == QLatin1String("TImageRect"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

void InstallImageAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&ImageAccessible);
}
