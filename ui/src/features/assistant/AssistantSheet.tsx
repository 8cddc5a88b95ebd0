// The assistant sheet's body: the user says what is going on, the assistant proposes changes, and
// the ticked ones are made through the ordinary planner commands. Nothing changes before the user
// presses the make button. Closing the sheet unmounts this body, so a reopened sheet starts without
// an answer; the typed prompt is an entry field's draft and is still there.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { appInfo, useApp } from "../../state";
import { planCommands, withFailureToast } from "../../commands";
import { Button, Checkbox, GoOnGroup, goOn, HeldEntries, joinClasses, keepsFieldFocus, TextArea, toast, useEntryField } from "../../design";
import type { AssistantAction, AssistantAnswer, Task } from "../../types";
import { describeAction, readAnswer } from "./assistantActions";
import { assistantSuggestions, buildAssistantRequest } from "./assistantRequest";
import { makeChanges, makeLabel, outcomeToasts } from "./makeChanges";

interface ProposalProps {
  action: AssistantAction;
  tasks: readonly Task[];
  ticked: boolean;
  disabled: boolean;
  onTick: (ticked: boolean) => void;
}

function Proposal({ action, tasks, ticked, disabled, onTick }: ProposalProps) {
  const { icon: Icon, title, details } = describeAction(action, tasks);
  return (
    <li className={joinClasses(!ticked && "off")}>
      <Checkbox
        label={<span className="sr-only">Include this change</span>}
        checked={ticked}
        disabled={disabled}
        onCheckedChange={onTick}
      />
      <span className="assistant-icon">
        <Icon size={16} aria-hidden="true" />
      </span>
      <div className="assistant-proposal">
        <span className="assistant-proposal-title">{title}</span>
        {details.length > 0 && <span className="small">{details.join(" · ")}</span>}
        {typeof action.reason === "string" && action.reason !== "" && (
          <span className="small muted">{action.reason}</span>
        )}
      </div>
    </li>
  );
}

export function AssistantSheet() {
  const { actions } = useApp();
  const { tasks, refresh } = actions;
  const [asking, setAsking] = useState(false);
  const [answer, setAnswer] = useState<AssistantAnswer>();
  const [ticks, setTicks] = useState<boolean[]>([]);
  const [applying, setApplying] = useState(false);
  const replyId = useId();
  // Set at once, before the busy button renders, so a second chord can't start a second request.
  const inFlight = useRef(false);
  // False once the sheet has closed: a late answer is then dropped unseen; toasts still show.
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // Resolves whether the answer was shown: one that failed, or came after the sheet closed and so
  // was never seen, leaves its message unanswered.
  const ask = async (message: string) => {
    inFlight.current = true;
    setAsking(true);
    setAnswer(undefined);
    const reply = await withFailureToast(`${appInfo.aiName} couldn't answer`, async () =>
      readAnswer(await planCommands.assistant(buildAssistantRequest(message, tasks ?? []))),
    );
    inFlight.current = false;
    if (!live.current) return false;
    setAsking(false);
    if (!reply) return false;
    setAnswer(reply);
    setTicks(reply.actions.map(() => true));
    return true;
  };
  // The typed prompt: it leaves the field as it is asked, and comes back when it goes unanswered.
  const prompt = useEntryField<HTMLTextAreaElement>("assistant-prompt", ask, {
    ready: () => !inFlight.current,
    what: `Message to ${appInfo.aiName}`,
    asks: true,
  });
  // A suggestion asks its own words and leaves the typed prompt alone; it has nothing to put back.
  const suggest = (suggestion: string) => {
    if (!inFlight.current) void ask(suggestion);
  };

  const make = async () => {
    if (!answer) return;
    setApplying(true);
    // The list as it stands now: what an update may change and what the failure lines name.
    const outcome = await makeChanges(answer.actions, ticks, tasks ?? []);
    await refresh();
    if (live.current) {
      setApplying(false);
      setAnswer(undefined);
    }
    for (const options of outcomeToasts(outcome)) toast.add(options);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      prompt.submit();
    }
  };

  const tick = (index: number, ticked: boolean) => setTicks((all) => all.map((t, i) => (i === index ? ticked : t)));

  // A suggestion, disabled while it is asked, Ask, once its answer has come with nothing typed, and
  // the answer's buttons, gone with it, leave focus where the user goes on: the answer while it is
  // shown, else the prompt.
  return (
    <GoOnGroup>
      <p className="muted small">Say what's going on. You'll see every change before it's made.</p>
      <form className="assistant-form" onSubmit={prompt.submit}>
        <TextArea
          ref={prompt.fieldRef}
          {...goOn(!answer)}
          aria-label={`Tell ${appInfo.aiName} what to plan`}
          placeholder="Meeting with the client Thursday at 2, remind me an hour before. Move the invoice to today."
          rows={4}
          value={prompt.text}
          onChange={(event) => prompt.setText(event.target.value)}
          onKeyDown={onKeyDown}
          // The prompt is what the sheet is for: typing starts there, not on the sheet itself.
          autoFocus
        />
        {prompt.waiting && (
          <p className="small muted" role="status">
            Still waiting for the answer to your last message.
          </p>
        )}
        <HeldEntries
          held={prompt.held}
          onRetry={prompt.retry}
          onDiscard={prompt.discard}
          disabled={asking}
          outcome="wasn't answered"
        />
        <div className="spread">
          <div className="chips">
            {assistantSuggestions.map((suggestion) => (
              <button
                key={suggestion}
                type="button"
                className="chip chip-sm"
                disabled={asking}
                onClick={() => suggest(suggestion)}
              >
                {suggestion}
              </button>
            ))}
          </div>
          <Button {...keepsFieldFocus} type="submit" disabled={prompt.blank} loading={asking}>
            Ask
          </Button>
        </div>
      </form>
      {answer && (
        // Given focus, it is told by its name and its reply; the next Tab goes to its first change.
        <div
          {...goOn()}
          className="assistant-answer"
          tabIndex={-1}
          role="group"
          aria-label={`${appInfo.aiName}'s answer`}
          aria-describedby={replyId}
        >
          <p id={replyId}>{typeof answer.reply === "string" ? answer.reply : ""}</p>
          {answer.actions.length > 0 && (
            <>
              <ul className="assistant-actions" aria-label="Proposed changes">
                {answer.actions.map((action, index) => (
                  <Proposal
                    key={index}
                    action={action}
                    tasks={tasks ?? []}
                    ticked={ticks[index] ?? false}
                    disabled={applying}
                    onTick={(ticked) => tick(index, ticked)}
                  />
                ))}
              </ul>
              <div className="row">
                <Button disabled={!ticks.some(Boolean)} loading={applying} onClick={() => void make()}>
                  {makeLabel(ticks)}
                </Button>
                <Button variant="ghost" disabled={applying} onClick={() => setAnswer(undefined)}>
                  Not now
                </Button>
              </div>
            </>
          )}
        </div>
      )}
    </GoOnGroup>
  );
}
