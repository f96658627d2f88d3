#pragma once
// Makes a row stack's rows: an item per row of the model from the delegate, its properties named
// as the model's roles set from them (its required ones; a binding on one would be replaced), kept up as the model changes, and handed
// to the stack in model order.
//
// A row coming in with a height estimate (a row of an earlier page) is built asynchronously, in
// the incubation controller's slices after frames, and a bare item of the estimated height stands
// in its place until then; any other row is built at once, so a row streaming in at the end shows
// in the frame that brings it.

#include <memory>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QAbstractItemModel;
class QModelIndex;
class QObject;
class QQmlComponent;
class QQmlContext;
class QQuickItem;

namespace mgui {

class TranscriptRowStack;

class TranscriptRowMaker {
public:
    explicit TranscriptRowMaker(TranscriptRowStack& stack);
    ~TranscriptRowMaker();
    TranscriptRowMaker(const TranscriptRowMaker&) = delete;
    TranscriptRowMaker& operator=(const TranscriptRowMaker&) = delete;

    QAbstractItemModel* model() const { return model_; }
    void setModel(QAbstractItemModel* model);
    QQmlComponent* delegate() const { return delegate_; }
    void setDelegate(QQmlComponent* delegate);
    QString estimateRole() const { return estimateRole_; }
    void setEstimateRole(const QString& role);

    // Rows are made once the stack is complete, and let go when it goes.
    void start();
    void stop();

    QQuickItem* itemAt(int index);

private:
    class Incubator;
    struct Role {
        int role;
        QByteArray name;
    };

    void attach();
    void detach();
    QQmlContext* creationContext() const;
    // An empty item in the stack: a row's stand-in, or a row that could not be built.
    QQuickItem* bareItem(double height);
    static void write(QQuickItem* item, const QVariantMap& values);
    void rebuild();
    void clear();
    void make(int first, int last);
    QVariantMap valuesOf(int row, const QList<int>& roles) const;
    void learnRoles(QObject* item);
    void adopt(QObject* object);
    QQuickItem* build(int row);
    void built(Incubator* incubator);
    void letGo(QQuickItem* item);
    void changed(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);
    void removing(int first, int last);
    void moving(int first, int last, int to);

    TranscriptRowStack& stack_;
    QPointer<QAbstractItemModel> model_;
    QPointer<QQmlComponent> delegate_;
    QString estimateRole_;
    bool started_ = false;
    std::vector<QMetaObject::Connection> connections_;
    // The model's roles the delegate has a property of, learnt from the first row built.
    std::vector<Role> roles_;
    bool rolesKnown_ = false;
    int estimate_ = -1;
    // The stand-ins of rows still being built, and their builds.
    QHash<QQuickItem*, Incubator*> pending_;
    // Builds done, let go outside their own callbacks.
    std::vector<std::unique_ptr<Incubator>> done_;
    std::vector<std::unique_ptr<Incubator>> incubators_;
};

} // namespace mgui
