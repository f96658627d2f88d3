import QtQuick
import MossyGecko.UI

// One transcript entry in the view of its kind; the row hands it the flags the model worked out.
Loader {
    id: entry
    property string view: ""
    property var details: ({})
    property string entryId: ""
    property string rowId: ""
    property bool isStreaming: false
    property bool isThinking: false
    property bool isGroupOpen: false
    property bool canFork: false
    property var forkSeq: undefined
    // What the entry's media may fetch; everything where no transcript says otherwise.
    property int mediaReach: 2
    property HostModel host: null
    property var transcript: null
    sourceComponent: {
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
    Component {
        id: user
        UserMessageView { details: entry.details; host: entry.host; transcript: entry.transcript; mediaReach: entry.mediaReach }
    }
    Component {
        id: declined
        UserMessageView { details: entry.details; host: entry.host; transcript: entry.transcript; isDeclined: true }
    }
    Component {
        id: assistant
        AssistantMessageView {
            text: entry.details.text || ""
            source: entry.details.source
            isStreaming: entry.isStreaming
            canFork: entry.canFork && entry.forkSeq !== undefined
            transcript: entry.transcript
            onFork: entry.transcript.fork(entry.forkSeq)
        }
    }
    Component {
        id: thought
        ThoughtView { details: entry.details; isThinking: entry.isThinking; transcript: entry.transcript; rowId: entry.rowId }
    }
    Component { id: toolRun; ToolGroupView { details: entry.details; isOpen: entry.isGroupOpen; transcript: entry.transcript } }
    Component {
        id: subagent
        SubagentReferenceView {
            subagentId: entry.details.subagentId || ""
            title: entry.details.title || ""
            description: entry.details.description || ""
            stateMark: entry.details.stateMark || "doing"
            onOpened: (id) => { if (entry.transcript) entry.transcript.openSubagent(id) }
        }
    }
    Component {
        id: media
        AgentMediaView { details: entry.details; host: entry.host; transcript: entry.transcript; mediaReach: entry.mediaReach }
    }
    Component { id: plan; PlanView { details: entry.details } }
    Component { id: permission; PermissionCard { details: entry.details; promptId: entry.entryId; transcript: entry.transcript } }
    Component { id: question; QuestionCard { details: entry.details; promptId: entry.entryId; transcript: entry.transcript } }
    Component { id: terminalAsk; TerminalAskCard { details: entry.details; promptId: entry.entryId; transcript: entry.transcript } }
    Component { id: notice; NoticeRow { details: entry.details } }
}
