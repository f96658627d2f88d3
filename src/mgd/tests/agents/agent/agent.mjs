// A scripted ACP agent for the daemon's tests, built on the official SDK so that every message the
// daemon sends is checked against the protocol's schema.
//
// Usage: node agent.mjs [SCRIPT [LOG]]; SCRIPT and LOG fall back to $MG_TEST_AGENT_SCRIPT and
// $MG_TEST_AGENT_LOG, and LOG to the script's "log" member. "{session}" in LOG stands for the
// chat's id ($MG_SESSION_ID), so that every chat of one agent writes a log of its own.
//
// The script is one JSON object:
//   "log":         file that receives one JSON object per line (see below)
//   "ignoreTerm":  true: SIGTERM is ignored (only SIGKILL ends the agent)
//   "initialize":  reply of "initialize" (merged over {protocolVersion: 1, agentCapabilities: {}})
//   "newSession":  reply of "session/new" (default {sessionId: "s-1"})
//   "loadSession": reply of "session/load" (default {})
//   "setMode", "setModel", "setConfigOption", "stopTask": replies of those requests (default {})
//     Each of these may instead be {"error": {code, message, data}} (the request fails) or
//     {"hang": true} (the request is never answered); a "delay" member (ms) holds the answer,
//     and a "waitFile" member (a path) holds it until that file exists.
//   "turns": a list with one entry per "session/prompt", in order; each entry a list of steps:
//     {"text": "…"} / {"thought": "…"}      agent_message_chunk / agent_thought_chunk
//     {"toolCall": {...}} / {"toolUpdate": {...}}   tool_call / tool_call_update
//     {"plan": [entries]}                    plan
//     {"usage": {used, size, cost?}}         usage_update
//     {"mode": "id"}                         current_mode_update
//     {"configOptions": [...]}               config_option_update
//     {"commands": [...]}                    available_commands_update
//     {"rateLimit": value}                   an agent_message_chunk carrying _meta "_claude/rateLimit"
//     {"state": "running" | "idle", stopReason?}  state_update (the agent's own working state)
//     {"update": {...}}                      any session update as given (extension kinds too)
//     {"permission": {toolCall, options}}    session/request_permission; the answer is logged
//     {"elicitation": {message, requestedSchema}}  form elicitation; the answer is logged
//     {"request": {method, params}}          any request to the client; answer or error logged
//     {"raw": "line" | ["line", ...]}        lines written to stdout as they are
//     {"spawn": [command, args...]}          a grandchild in the agent's process group; pid logged
//     {"afterAnswer": [update, ...]}         these session updates go out in the same write as
//                                            the turn's answer, right after it
//     {"error": {code, message, data}}       the prompt fails with this error
//     {"stop": "reason"}                     the prompt ends with this stop reason
//     {"crash": status}                      the agent exits at once
//     {"hang": true}                         the prompt is never answered
//     {"hang": "untilCancel"}                the prompt ends "cancelled" once session/cancel arrives
//     {"waitFile": "path"}                   waits until the file exists (the test's go-ahead)
//     {"sleep": ms}                          waits that long
//     {"stamps": count, "every": ms}         count agent_message_chunks, one every ms on a fixed
//                                            schedule, each "@" and the monotonic clock in ns
//                                            as it is written (the clock of C++'s steady_clock)
//   Without a "stop", "error" or "hang" step a turn ends with "end_turn"; a prompt beyond the
//   list ends at once with "end_turn". Prompts are played one after the other: a prompt that
//   arrives during a turn waits for its end.
//
// Log lines: {"event": "start", "pid", "pgid", "env"} first; {"event": "received", "line"} with
// every line read, as text; then one per message handled ("initialize", "session/new",
// "session/load", "session/prompt", "session/cancel", "session/set_mode", "session/set_model",
// "session/set_config_option", "_session/async_task/stop", each with "params") and per step outcome ("permission", "elicitation", "request" with "answer" or
// "error"; "spawned" with "pid"). Each line is written before the agent answers.

import { spawn, execFileSync } from "node:child_process";
import { appendFileSync, existsSync, readFileSync } from "node:fs";
import { Readable } from "node:stream";
import * as acp from "@agentclientprotocol/sdk";

const scriptPath = process.argv[2] ?? process.env.MG_TEST_AGENT_SCRIPT;
if (!scriptPath) {
  process.stderr.write("no script: pass a file or set MG_TEST_AGENT_SCRIPT\n");
  process.exit(64);
}
const script = JSON.parse(readFileSync(scriptPath, "utf8"));
const logPath = (process.argv[3] ?? process.env.MG_TEST_AGENT_LOG ?? script.log)?.replaceAll(
  "{session}",
  process.env.MG_SESSION_ID ?? "none",
);

function log(entry) {
  if (logPath) appendFileSync(logPath, JSON.stringify(entry) + "\n");
}

function processGroup() {
  try {
    return Number(execFileSync("ps", ["-o", "pgid=", "-p", String(process.pid)]).toString().trim());
  } catch {
    return null;
  }
}

if (script.ignoreTerm) process.on("SIGTERM", () => log({ event: "sigterm" }));
log({ event: "start", pid: process.pid, pgid: processGroup(), env: process.env });
process.stderr.write(`scripted agent ${process.pid} started\n`);

// Lines that go out in the same write as the next answer to a prompt ("afterAnswer").
let afterAnswer = [];
const textDecoder = new TextDecoder();

// One writer for the SDK's messages and the script's raw lines, so lines never interleave.
const output = new WritableStream({
  write(chunk) {
    if (afterAnswer.length) {
      const text = textDecoder.decode(chunk);
      const message = JSON.parse(text);
      if (message.result && "stopReason" in message.result) {
        chunk = text + afterAnswer.join("");
        afterAnswer = [];
      }
    }
    return new Promise((resolve, reject) => process.stdout.write(chunk, (e) => (e ? reject(e) : resolve())));
  },
});
function writeRaw(line) {
  process.stdout.write(line + "\n");
}

const never = () => new Promise(() => {});
const anything = (params) => params;

// Answers one configured request: a reply, an error or no answer at all, after "waitFile" and "delay".
async function reply(configured, fallback) {
  if (configured?.waitFile) {
    const { waitFile, ...rest } = configured;
    while (!existsSync(waitFile)) await new Promise((resolve) => setTimeout(resolve, 20));
    configured = Object.keys(rest).length ? rest : undefined;
  }
  if (configured?.delay) {
    const { delay, ...rest } = configured;
    await new Promise((resolve) => setTimeout(resolve, delay));
    configured = Object.keys(rest).length ? rest : undefined;
  }
  if (configured?.hang) return never();
  if (configured?.error) {
    const e = configured.error;
    throw new acp.RequestError(e.code ?? -32603, e.message ?? "scripted failure", e.data);
  }
  return configured ?? fallback;
}

let turnIndex = 0;
const cancelWaiters = new Map(); // sessionId -> resolvers of turns waiting for session/cancel
// A cancel can come while the turn is still on an earlier step or waiting behind another prompt:
// it counts for that turn, which then ends "cancelled" when it reaches its hang.
const promptsInFlight = new Map(); // sessionId -> prompts received and not yet answered
const cancelledEarly = new Set();

function sessionUpdate(client, sessionId, update) {
  return client.notify("session/update", { sessionId, update });
}

async function stamps(client, sessionId, count, every) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; i++) {
    const ahead = Number(start + BigInt(Math.round(i * every * 1e6)) - process.hrtime.bigint()) / 1e6;
    if (ahead > 0) await new Promise((resolve) => setTimeout(resolve, ahead));
    await sessionUpdate(client, sessionId, {
      sessionUpdate: "agent_message_chunk",
      content: { type: "text", text: "@" + process.hrtime.bigint() },
    });
  }
}

async function runStep(client, sessionId, step) {
  if ("text" in step)
    return sessionUpdate(client, sessionId, {
      sessionUpdate: "agent_message_chunk",
      content: { type: "text", text: step.text },
    });
  if ("thought" in step)
    return sessionUpdate(client, sessionId, {
      sessionUpdate: "agent_thought_chunk",
      content: { type: "text", text: step.thought },
    });
  if ("toolCall" in step) return sessionUpdate(client, sessionId, { sessionUpdate: "tool_call", ...step.toolCall });
  if ("toolUpdate" in step)
    return sessionUpdate(client, sessionId, { sessionUpdate: "tool_call_update", ...step.toolUpdate });
  if ("plan" in step) return sessionUpdate(client, sessionId, { sessionUpdate: "plan", entries: step.plan });
  if ("usage" in step) return sessionUpdate(client, sessionId, { sessionUpdate: "usage_update", ...step.usage });
  if ("mode" in step)
    return sessionUpdate(client, sessionId, { sessionUpdate: "current_mode_update", currentModeId: step.mode });
  if ("configOptions" in step)
    return sessionUpdate(client, sessionId, {
      sessionUpdate: "config_option_update",
      configOptions: step.configOptions,
    });
  if ("commands" in step)
    return sessionUpdate(client, sessionId, {
      sessionUpdate: "available_commands_update",
      availableCommands: step.commands,
    });
  if ("rateLimit" in step)
    return sessionUpdate(client, sessionId, {
      sessionUpdate: "agent_message_chunk",
      content: { type: "text", text: "" },
      _meta: { "_claude/rateLimit": step.rateLimit },
    });
  if ("state" in step)
    return sessionUpdate(client, sessionId, {
      sessionUpdate: "state_update",
      state: step.state,
      ...(step.stopReason ? { stopReason: step.stopReason } : {}),
    });
  if ("update" in step) return sessionUpdate(client, sessionId, step.update);
  if ("waitFile" in step) {
    while (!existsSync(step.waitFile)) await new Promise((resolve) => setTimeout(resolve, 20));
    log({ event: "waited", file: step.waitFile });
    return;
  }
  if ("sleep" in step) return new Promise((resolve) => setTimeout(resolve, step.sleep));
  if ("stamps" in step) return stamps(client, sessionId, step.stamps, step.every ?? 0);
  if ("permission" in step) {
    const answer = await client.request("session/request_permission", { sessionId, ...step.permission });
    log({ event: "permission", answer });
    return;
  }
  if ("elicitation" in step) {
    const answer = await client.request("elicitation/create", { sessionId, mode: "form", ...step.elicitation });
    log({ event: "elicitation", answer });
    return;
  }
  if ("request" in step) {
    try {
      const answer = await client.request(step.request.method, step.request.params);
      log({ event: "request", method: step.request.method, answer });
    } catch (e) {
      log({ event: "request", method: step.request.method, error: { code: e.code, message: e.message } });
    }
    return;
  }
  if ("raw" in step) {
    for (const line of [].concat(step.raw)) writeRaw(line);
    return;
  }
  if ("afterAnswer" in step) {
    for (const update of step.afterAnswer)
      afterAnswer.push(JSON.stringify({ jsonrpc: "2.0", method: "session/update", params: { sessionId, update } }) + "\n");
    return;
  }
  if ("spawn" in step) {
    const [command, ...args] = step.spawn;
    const child = spawn(command, args, { stdio: "ignore" });
    child.unref();
    log({ event: "spawned", pid: child.pid });
    return;
  }
  if ("crash" in step) {
    log({ event: "crash", status: step.crash });
    process.exit(step.crash);
  }
  throw new Error("unknown step " + JSON.stringify(step));
}

// Prompts are worked on one at a time, in the order they arrived, as a real agent does.
let promptChain = Promise.resolve();
function prompt(args) {
  const sessionId = args.params.sessionId;
  promptsInFlight.set(sessionId, (promptsInFlight.get(sessionId) ?? 0) + 1);
  const run = promptChain.then(() => runPrompt(args)).finally(() => {
    const left = promptsInFlight.get(sessionId) - 1;
    if (left > 0) promptsInFlight.set(sessionId, left);
    else promptsInFlight.delete(sessionId);
    cancelledEarly.delete(sessionId); // a cancel ends one turn only
  });
  promptChain = run.catch(() => {});
  return run;
}

async function runPrompt({ params, client }) {
  log({ event: "session/prompt", params });
  const steps = script.turns?.[turnIndex++] ?? [];
  for (const step of steps) {
    if ("stop" in step) return { stopReason: step.stop };
    if ("error" in step) {
      const e = step.error;
      throw new acp.RequestError(e.code ?? -32603, e.message ?? "scripted failure", e.data);
    }
    if ("hang" in step) {
      if (step.hang !== "untilCancel") return never();
      if (cancelledEarly.delete(params.sessionId)) return { stopReason: "cancelled" };
      await new Promise((resolve) => {
        const list = cancelWaiters.get(params.sessionId) ?? [];
        list.push(resolve);
        cancelWaiters.set(params.sessionId, list);
      });
      return { stopReason: "cancelled" };
    }
    await runStep(client, params.sessionId, step);
  }
  return { stopReason: "end_turn" };
}

const app = acp
  .agent({ name: "mg-scripted-agent" })
  .onRequest("initialize", async ({ params }) => {
    log({ event: "initialize", params });
    const configured = await reply(script.initialize, {});
    return {
      protocolVersion: 1,
      ...configured,
      agentCapabilities: { ...(configured.agentCapabilities ?? {}) },
    };
  })
  .onRequest("session/new", async ({ params }) => {
    log({ event: "session/new", params });
    return reply(script.newSession, { sessionId: "s-1" });
  })
  .onRequest("session/load", async ({ params }) => {
    log({ event: "session/load", params });
    return reply(script.loadSession, {});
  })
  .onRequest("session/set_mode", async ({ params }) => {
    log({ event: "session/set_mode", params });
    return reply(script.setMode, {});
  })
  .onRequest("session/set_config_option", async ({ params }) => {
    log({ event: "session/set_config_option", params });
    return reply(script.setConfigOption, { configOptions: [] });
  })
  .onRequest("session/set_model", anything, async ({ params }) => {
    log({ event: "session/set_model", params });
    return reply(script.setModel, {});
  })
  .onRequest("_session/async_task/stop", anything, async ({ params }) => {
    log({ event: "_session/async_task/stop", params });
    return reply(script.stopTask, {});
  })
  .onRequest("session/prompt", prompt)
  .onNotification("session/cancel", ({ params }) => {
    log({ event: "session/cancel", params });
    const waiting = cancelWaiters.get(params.sessionId) ?? [];
    cancelWaiters.delete(params.sessionId);
    for (const resolve of waiting) resolve();
    if (!waiting.length && promptsInFlight.has(params.sessionId)) cancelledEarly.add(params.sessionId);
  });

// Every line received is logged as text too, so tests can check members and their order as sent.
let pending = "";
const decoder = new TextDecoder();
const input = Readable.toWeb(process.stdin).pipeThrough(
  new TransformStream({
    transform(chunk, controller) {
      pending += decoder.decode(chunk, { stream: true });
      let end;
      while ((end = pending.indexOf("\n")) >= 0) {
        log({ event: "received", line: pending.slice(0, end) });
        pending = pending.slice(end + 1);
      }
      controller.enqueue(chunk);
    },
  }),
);
const connection = app.connect(acp.ndJsonStream(output, input));
await connection.closed;
log({ event: "closed" });
process.exit(0);
