#pragma once
// Makes a row stack's rows: an item per row of the model from the delegate, its properties named
// as the model's roles set from them (its required ones; a binding on one would be replaced), kept up as the model changes, and handed
// to the stack in model order.
//
// A row coming in with a height estimate (a row of an earlier page) is built asynchronously, in
// the incubation controller's slices after frames, and a bare item of the estimated height stands
// in its place until then; any other row is built at once, so a row streaming in at the end shows
// in the frame that brings it.
//
// A row whose `TranscriptRowState` (the `stateRole`) says it is parked is a bare item of its parked
// height and nothing more: a long chat scrolled through holds thousands of parked rows, and every
// item a row keeps is walked by each collection of the script heap. It is built again once it
// unparks, standing at its stand-in's height until its content is.

#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQmlComponent>
#include <QSet>
#include <QString>
#include <QVariantMap>

class QModelIndex;
class QObject;
class QQmlContext;
class QQuickItem;

namespace mgkit {
class TranscriptRowState;
}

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
    QString stateRole() const { return stateRole_; }
    void setStateRole(const QString& role);

    // Rows are made once the stack is complete, and let go when it goes.
    void start();
    void stop();

    QQuickItem* itemAt(int index);
    // The row at `at` meets the viewport: built now if it still was being built, and told so;
    // whether anything changed.
    bool makeNow(std::size_t at);
    // Rows built in view while their state still said parked, parked again once out of view
    // if it still says so; not before the frame they were made for.
    void parkLeftBehind();
    // That frame was shown: whether rows wait to be judged again.
    bool frameShown();
    // The same for a row ahead of the scroll still being built, or built in slices and not yet
    // told (its content may still be).
    bool makeAhead(std::size_t at);

private:
    class Incubator;
    bool meetsViewport(const QQuickItem* item) const;
    struct Role {
        int role;
        QByteArray name;
    };

    void attach();
    void detach();
    void findRoles();
    mgkit::TranscriptRowState* stateOf(int row) const;
    void watchState(mgkit::TranscriptRowState* state);
    void unwatch(mgkit::TranscriptRowState* state);
    // Parked and unparked rows are swapped after the change.
    void stateChanged(mgkit::TranscriptRowState* state);
    void sweep();
    void park(std::size_t at, QQuickItem* item, double height);
    void unpark(std::size_t at, QQuickItem* standIn);
    void markParked(QQuickItem* item);
    void startBuild(QQuickItem* standIn, int row);
    void handOver(QQuickItem* from, QQuickItem* to);
    void reap(QQuickItem* item);
    QQmlContext* creationContext() const;
    // An empty item in the stack: a row's stand-in, or a row that could not be built.
    QQuickItem* bareItem(double height);
    static void write(QQuickItem* item, const QVariantMap& values);
    void rebuild();
    void clear();
    void make(int first, int last);
    QVariantMap valuesOf(int row, const QList<int>& roles) const;
    QVariantMap changedValues(int row, const QList<int>& roles) const;
    void learnRoles(QObject* item);
    void adopt(QObject* object);
    QQuickItem* build(int row, const QVariantMap* values = nullptr);
    void built(Incubator* incubator);
    void letGo(QQuickItem* item);
    void changed(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);
    void removing(int first, int last);
    void moving(int first, int last, int to);

    TranscriptRowStack& stack_;
    QPointer<QAbstractItemModel> model_;
    QPointer<QQmlComponent> delegate_;
    QString estimateRole_;
    QString stateRole_;
    bool started_ = false;
    std::vector<QMetaObject::Connection> connections_;
    // The model's roles the delegate has a property of, learnt from the first row built.
    std::vector<Role> roles_;
    bool rolesKnown_ = false;
    int estimate_ = -1;
    int state_ = -1;
    // Whether the delegate keeps a height a row let go from its hold stays at (`keptHeight`).
    bool keepsHeight_ = false;
    // Whether the delegate is told it meets the viewport (`inView`).
    bool tellsInView_ = false;
    // The state of each row's item (built, stand-in or parked).
    QHash<QQuickItem*, mgkit::TranscriptRowState*> states_;
    QHash<mgkit::TranscriptRowState*, QQuickItem*> itemOf_;
    QHash<mgkit::TranscriptRowState*, QMetaObject::Connection> watched_;
    // The bare items parked rows stand as.
    QSet<QQuickItem*> parked_;
    // States that told a change since the last sweep.
    QSet<mgkit::TranscriptRowState*> touched_;
    bool sweepQueued_ = false;
    // The states of rows built in view ahead of their unparking (the view's parking hears of
    // the scroll after the frame).
    QSet<mgkit::TranscriptRowState*> builtAhead_;
    // Those made for the frame being made. Their content lays itself out at its own polish,
    // after the stack's: judged before, a row stood without its height, out of the viewport,
    // was parked at its height back in it, and made again, pass after pass of one polish.
    QSet<mgkit::TranscriptRowState*> madeForFrame_;
    // Rows built in slices the viewport has not met yet.
    QSet<QQuickItem*> untold_;
    // The stand-ins of rows still being built, and their builds.
    QHash<QQuickItem*, Incubator*> pending_;
    // Builds done, let go outside their own callbacks.
    std::vector<std::unique_ptr<Incubator>> done_;
    std::vector<std::unique_ptr<Incubator>> incubators_;
};

} // namespace mgui
