#pragma once
// A copy button's feedback: after a click it says "Copied" with a check mark for 1.5 seconds,
// counted from the latest click, then shows the copy symbol again. The copying is its owner's.

#include <cstdint>
#include <memory>

#include <QObject>
#include <QString>

#include "MGKit/Client/Clock.hpp"

namespace mgkit {

class CopyFeedback : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCopied READ isCopied NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString help READ help CONSTANT)

public:
    static constexpr Clock::Duration feedbackDuration{1500};
    static constexpr const char* identifier = "copy-code";

    explicit CopyFeedback(QObject* parent = nullptr) : CopyFeedback(Clock::system(), parent) {}
    explicit CopyFeedback(Clock& clock, QObject* parent = nullptr) : QObject(parent), clock_(clock) {}

    bool isCopied() const noexcept { return copiedAt_ != 0; }
    QString symbol() const { return isCopied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"); }
    QString label() const { return isCopied() ? QStringLiteral("Copied") : QStringLiteral("Copy"); }
    QString help() const { return QStringLiteral("Copy"); }
    // The button was clicked (the owner has copied).
    Q_INVOKABLE void copied();

signals:
    void changed();

private:
    Clock& clock_;
    std::uint64_t copiedAt_ = 0; // the latest click's stamp; 0 while nothing shows
    std::uint64_t stamps_ = 0;
    std::shared_ptr<void> reset_;
};

} // namespace mgkit
