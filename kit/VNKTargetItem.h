#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>

// The kit's action object: a target, one of its operations and an optional argument, performed when the
// user acts on a control. The target is guarded, not owned: once it is gone the item does nothing. A null
// item (made by the default constructor) does nothing either. Items are values; a control keeps a copy.
class VNKTargetItem {
public:
    using Selector = std::function<void(const QVariant& object)>;

    VNKTargetItem() = default;
    // The general form: the selector runs with the object while the guard lives.
    VNKTargetItem(QObject* target, Selector selector, const QVariant& object = {});

    // An operation of a target without an argument.
    template <class Target> static VNKTargetItem itemWithTarget(Target* target, void (Target::*selector)()) {
        return VNKTargetItem(guardOf(target), [target, selector](const QVariant&) { (target->*selector)(); });
    }
    // An operation with one argument, given the object converted to the argument's type (a default value
    // when the object is null).
    template <class Target, class Argument>
    static VNKTargetItem itemWithTarget(Target* target, void (Target::*selector)(Argument),
                                        const QVariant& object) {
        using Value = std::remove_cvref_t<Argument>;
        return VNKTargetItem(
            guardOf(target),
            [target, selector](const QVariant& argument) {
                if constexpr (std::is_same_v<Value, QVariant>)
                    (target->*selector)(argument);
                else
                    (target->*selector)(argument.value<Value>());
            },
            object);
    }
    // A target that is not a QObject, owned elsewhere by shared pointers.
    template <class Target>
    static VNKTargetItem itemWithTarget(const std::shared_ptr<Target>& target, void (Target::*selector)()) {
        return VNKTargetItem(std::weak_ptr<Target>(target), selector);
    }

    bool isNull() const { return !m_selector; }
    // False once the target has gone.
    bool hasTarget() const;
    const QVariant& object() const { return m_object; }
    void setObject(const QVariant& object) { m_object = object; }

    // Runs the selector with the object; nothing when null or when the target has gone.
    void performAction() const;

private:
    template <class Target> static QObject* guardOf(Target* target) {
        static_assert(std::is_base_of_v<QObject, Target>, "a raw target must be a QObject");
        return target;
    }
    template <class Target>
    VNKTargetItem(std::weak_ptr<Target> target, void (Target::*selector)())
        : m_alive([target] { return !target.expired(); })
        , m_selector([target, selector](const QVariant&) {
            if (const std::shared_ptr<Target> strong = target.lock())
                (strong.get()->*selector)();
        }) {}

    std::function<bool()> m_alive;
    Selector m_selector;
    QVariant m_object;
};
