% cfswrite killed: writers in processes of their own are killed (SIGKILL)
% at random moments while they replace a file again and again, and at each
% rename, link, unlink and sync of a replace and of an append (the
% preloaded libkill_at counts them). After each kill the target reads as
% the old file or the new one, whole; after one more cfswrite, by another
% process, nothing else is left in the folder: the dead writer's
% temporaries are gone.

%!function [cmd, octave] = writer_command (folder, body, at)
%!  build = getenv ('TOLVEXAN_BUILD');
%!  shim = fullfile (build, 'testing', 'libkill_at.so');
%!  preload = strtrim ([getenv('LD_PRELOAD') ' ' shim]);
%!  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
%!  code = sprintf ('addpath (''%s'', ''%s''); %s', build, fullfile (getenv ('TOLVEXAN_SOURCE'), 'inst'), body);
%!  cmd = sprintf ('env LD_PRELOAD=''%s'' TOLVEXAN_KILL_MATCH=''%s'' TOLVEXAN_KILL_AT=%d %s --no-gui --norc --no-history -q --eval "%s"', ...
%!                 preload, folder, at, octave, code);
%!endfunction

%!function left = check_after (folder, target, versions, label)
%!  % The target is one of versions, whole; one more cfswrite leaves it
%!  % alone in the folder. Returns how many other files the kill left.
%!  listed = dir (folder);
%!  left = numel (listed) - 3;
%!  d = cfsread (target);
%!  same = cellfun (@(v) isequal ({d.comment, d.sections.data}, v), versions);
%!  assert (any (same), [label ': the target is neither the old file nor the new one']);
%!  cfswrite (target, {(1:10)'}, 'comment', 'reset');
%!  after = dir (folder);
%!  names = setdiff ({after.name}, {'.', '..', 't.cfs'});
%!  assert (isempty (names), [label ': left ' strjoin(names, ', ')]);
%!endfunction

%!function v = version_of (target)
%!  d = cfsread (target);
%!  v = {d.comment, d.sections.data};
%!endfunction

%!test
%! folder = tempname ();
%! mkdir (folder);
%! target = fullfile (folder, 't.cfs');
%! unwind_protect
%!   % At each step of a replace and of an append, once.
%!   bodies = {sprintf('cfswrite (''%s'', {int16((1:3000)'')}, ''comment'', ''new'', ''dataType'', ''int16'')', target)
%!             sprintf('cfswrite (''%s'', {(1:7)''}, ''append'', true)', target)};
%!   for b = 1:numel (bodies)
%!     cfswrite (target, {(1:10)'}, 'comment', 'reset');
%!     old = version_of (target);
%!     % The new file, as the writer leaves it when not killed.
%!     system (writer_command (folder, bodies{b}, 0));
%!     new = version_of (target);
%!     assert (! isequal (old, new));
%!     kills = 0;
%!     leftBy = 0;
%!     for at = 1:200
%!       cfswrite (target, {(1:10)'}, 'comment', 'reset');
%!       status = system (writer_command (folder, bodies{b}, at));
%!       if (status == 0)
%!         break;
%!       end
%!       kills += 1;
%!       leftBy += check_after (folder, target, {old, new}, sprintf ('body %d, killed at step %d', b, at)) > 0;
%!     end
%!     printf ('body %d: %d kills, %d of them left temporaries, all removed by the next write\n', b, kills, leftBy);
%!     assert (status == 0 && kills > 10, sprintf ('body %d: %d kills', b, kills));
%!   end
%!
%!   % At random moments, while it replaces the file again and again with
%!   % one of two versions.
%!   rand ('twister', 20261225);
%!   a = sprintf ('cfswrite (''%s'', {(1:200000)''}, ''comment'', ''A'', ''dataType'', ''int32'')', target);
%!   b = sprintf ('cfswrite (''%s'', {-(1:150000)'', (1:5)''}, ''comment'', ''B'', ''dataType'', ''int16'')', target);
%!   eval (a);
%!   versions = {version_of(target)};
%!   eval (b);
%!   versions{2} = version_of (target);
%!   leftBy = 0;
%!   for k = 1:50
%!     eval (a);
%!     [~, out] = system ([writer_command(folder, sprintf ('for i = 1:1000, %s; %s; end', a, b), 0) ...
%!                         ' >/dev/null 2>&1 & echo $!']);
%!     pid = strtrim (out);
%!     pause (0.3 + 0.4 * rand ());
%!     system (['kill -9 ' pid]);
%!     while (exist (['/proc/' pid], 'dir'))
%!       pause (0.01);
%!     end
%!     leftBy += check_after (folder, target, versions, sprintf ('random kill %d', k)) > 0;
%!   end
%!   printf ('50 random kills, %d of them left temporaries, all removed by the next write\n', leftBy);
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect
