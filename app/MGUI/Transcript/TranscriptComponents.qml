import QtQuick
import MossyGecko.UI

// What a transcript's rows load: the entry views of a ChatEntryView and a row's reveal highlight,
// one set that a screen makes once and hands to its rows. Each row held a dozen components of
// its own before: a long chat's rows took longer to build, and its script heap, collected in one
// pause, grew by as many objects. A loaded item reads what it shows from the loader it stands
// in, its parent. (Not a singleton: every file of the module would then wait for this one to
// load, and the views it loads import the module themselves.)
QtObject {
    id: components
    // Where the entries' popovers and menus give the keys back (the chat's composer).
    property Item keysReturnTo: null
    function entry(view: string): Component {
        switch (view) {
        case "userMessage": return user;
        case "declinedMessage": return declined;
        case "assistantMessage": return assistant;
        case "thought": return thought;
        case "toolRun": return toolRun;
        case "subagent": return subagent;
        case "media": return media;
        case "plan": return plan;
        case "permission": return permission;
        case "question": return question;
        case "terminalAsk": return terminalAsk;
        case "notice": return notice;
        default: return null;
        }
    }

    readonly property Component user: Component {
        UserMessageView {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            host: entryLoader ? entryLoader.host : null
            transcript: entryLoader ? entryLoader.transcript : null
            mediaReach: entryLoader ? entryLoader.mediaReach : 0
            keysReturnTo: components.keysReturnTo
        }
    }
    readonly property Component declined: Component {
        UserMessageView {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            host: entryLoader ? entryLoader.host : null
            transcript: entryLoader ? entryLoader.transcript : null
            isDeclined: true
            keysReturnTo: components.keysReturnTo
        }
    }
    readonly property Component assistant: Component {
        AssistantMessageView {
            readonly property var entryLoader: parent
            text: entryLoader ? entryLoader.details.text || "" : ""
            source: entryLoader ? entryLoader.details.source : undefined
            isStreaming: entryLoader ? entryLoader.isStreaming : false
            canFork: entryLoader ? entryLoader.canFork && entryLoader.forkSeq !== undefined : false
            transcript: entryLoader ? entryLoader.transcript : null
            onFork: entryLoader.transcript.fork(entryLoader.forkSeq)
        }
    }
    readonly property Component thought: Component {
        ThoughtView {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            isThinking: entryLoader ? entryLoader.isThinking : false
            transcript: entryLoader ? entryLoader.transcript : null
            rowId: entryLoader ? entryLoader.rowId : ""
        }
    }
    readonly property Component toolRun: Component {
        ToolGroupView {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            isOpen: entryLoader ? entryLoader.isGroupOpen : false
            transcript: entryLoader ? entryLoader.transcript : null
        }
    }
    readonly property Component subagent: Component {
        SubagentReferenceView {
            readonly property var entryLoader: parent
            subagentId: entryLoader ? entryLoader.details.subagentId || "" : ""
            title: entryLoader ? entryLoader.details.title || "" : ""
            description: entryLoader ? entryLoader.details.description || "" : ""
            stateMark: entryLoader ? entryLoader.details.stateMark || "doing" : "doing"
            onOpened: (id) => { if (entryLoader && entryLoader.transcript) entryLoader.transcript.openSubagent(id) }
        }
    }
    readonly property Component media: Component {
        AgentMediaView {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            host: entryLoader ? entryLoader.host : null
            transcript: entryLoader ? entryLoader.transcript : null
            mediaReach: entryLoader ? entryLoader.mediaReach : 0
        }
    }
    readonly property Component plan: Component {
        PlanView {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
        }
    }
    readonly property Component permission: Component {
        PermissionCard {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            promptId: entryLoader ? entryLoader.entryId : ""
            transcript: entryLoader ? entryLoader.transcript : null
        }
    }
    readonly property Component question: Component {
        QuestionCard {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            promptId: entryLoader ? entryLoader.entryId : ""
            transcript: entryLoader ? entryLoader.transcript : null
        }
    }
    readonly property Component terminalAsk: Component {
        TerminalAskCard {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
            promptId: entryLoader ? entryLoader.entryId : ""
            transcript: entryLoader ? entryLoader.transcript : null
        }
    }
    readonly property Component notice: Component {
        NoticeRow {
            readonly property var entryLoader: parent
            details: entryLoader ? entryLoader.details : ({})
        }
    }

    // Over the row while a reveal points at it; it fades in when built and out before it goes.
    readonly property Component revealHighlight: Component {
        Rectangle {
            readonly property var highlightLoader: parent
            property bool lit: false
            radius: 12
            color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.12)
            opacity: lit && highlightLoader && highlightLoader.revealed ? 1 : 0
            Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 200 } }
            onOpacityChanged: if (highlightLoader) highlightLoader.fading = opacity > 0
            Component.onCompleted: lit = true
        }
    }
}
