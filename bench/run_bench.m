function run_bench (sizes, sweeps)
  % Measures the module's data paths with the project's library beside what
  % an Octave user would do instead, in one process, and prints medians and
  % ratios taken side by side, with the goal of each ratio that has one.
  % sizes: the sample counts of the long channels; sweeps: the sweeps of
  % the files of many sweeps (bench_sweeps.m). A reduced run:
  % run_bench ([1e5 1e6], 1000).
  if (nargin < 1)
    sizes = [1e6 5e7];
  end
  if (nargin < 2)
    sweeps = 10000;
  end
  tmp = tempname ();
  mkdir (tmp);
  warning ('off', 'backtrace');
  printf ('tolvexan benchmark: Octave %s, medians of repeated runs\n\n', version ());
  printf ('%-44s %12s %12s %-36s %12s %8s  %s\n', 'path', 'N', 'ours (s)', 'compared with', 'theirs (s)', 'ratio', 'goal');
  names = struct ('code', {2, 5, 6}, 'fread', {'int16=>double', 'float32=>double', 'double'}, ...
                  'fwrite', {'int16', 'float32', 'double'});
  for N = sizes
    reps = 11;
    if (N > 1e7)
      reps = 5;
    end
    x = mod (0:N - 1, 65536) - 32768;
    for t = names
      cfs = fullfile (tmp, sprintf ('read%d.cfs', t.code));
      raw = fullfile (tmp, sprintf ('read%d.bin', t.code));
      bench_write_channel (cfs, x, t.code);
      fid = fopen (raw, 'w');
      fwrite (fid, x, t.fwrite);
      fclose (fid);
      h = tolvexan ('cfsOpenFile', cfs, 0, 0);
      ours = bench_timed (reps, @() tolvexan ('cfsGetChanData', h, 0, 1, 0, N, t.code));
      raw_bytes = bench_timed (reps, @() tolvexan ('cfsReadData', h, 1, 0, N, t.code));
      r = tolvexan ('cfsCloseFile', h);
      theirs = bench_timed (reps, @() read_plain (raw, N, t.fread));
      floor_ = bench_timed (reps, @() bench_host ('fill', N));
      label = sprintf ('cfsGetChanData code %d', t.code);
      row (label, N, ours, sprintf ('fread %s', t.fread), theirs, 1.0);
      row (label, N, ours, 'host floor (MEX fills N doubles)', floor_);
      row (sprintf ('cfsReadData code %d', t.code), N, raw_bytes, sprintf ('fread %s', t.fread), theirs, 1.0);
      printf ('%-44s %12d %12.1f GB/s of doubles out\n', '', N, N * 8 / ours / 1e9);
    end

    cfs = fullfile (tmp, 'write.cfs');
    raw = fullfile (tmp, 'write.bin');
    ours = bench_timed (reps, @() bench_write_channel (cfs, x, 2, true));
    plain = bench_timed (reps, @() write_plain (raw, x, false));
    synced = bench_timed (reps, @() write_plain (raw, x, true));
    row ('cfsWriteData code 2 + cfsInsertDS + commit', N, ours, 'fwrite int16 + fclose (not durable)', plain);
    goal = 1.5;
    if (N > 1e7)
      goal = 1.0;
    end
    row ('cfsWriteData code 2 + cfsInsertDS + commit', N, ours, 'fwrite int16 + fclose + fdatasync', synced, goal);
    % Editing: the file written above gains a sweep, committed, and loses it
    % again, committed; the removal zeroes the pages the sweep held.
    edited = bench_timed (reps, @() append_and_remove (cfs, x));
    row ('edit: append a sweep; remove it (2 closes)', N, edited, 'fwrite int16 + fclose + fdatasync', synced);
    clear x;
  end

  loops = 100000;
  v = zeros (1, 10);
  ours = bench_timed (5, @() light_loop (loops, @() tolvexan ('cfsDSFlagValue', 3)));
  theirs = bench_timed (5, @() light_loop (loops, @() numel (v)));
  row (sprintf ('cfsDSFlagValue, %d calls', loops), loops, ours, sprintf ('numel(x), %d calls', loops), theirs, 1.35);

  % Peak memory of one read of the largest size, measured from the resident
  % size just before it.
  N = max (sizes);
  cfs = fullfile (tmp, 'read2.cfs');
  h = tolvexan ('cfsOpenFile', cfs, 0, 0);
  for what = {'cfsGetChanData code 2', 'host floor'}
    bench_host ('resetPeak');
    before = bench_host ('memory');
    if (strcmp (what{1}, 'host floor'))
      y = bench_host ('fill', N);
    else
      y = tolvexan ('cfsGetChanData', h, 0, 1, 0, N, 2);
    end
    after = bench_host ('memory');
    clear y;
    extra = (after(1) - before(2)) / 1024;
    budget = (N * 8 + N * 2) / 2^20 + 16;
    goal_text = '';
    if (! strcmp (what{1}, 'host floor'))
      goal_text = sprintf ('  goal <= %.0f MiB %s', budget, verdict (extra <= budget));
    end
    printf ('peak memory, %-30s N=%d: %.0f MiB above the start (output %.0f MiB + transfer %.0f MiB + 16 MiB = %.0f MiB)%s\n', ...
            what{1}, N, extra, N * 8 / 2^20, N * 2 / 2^20, budget, goal_text);
  end
  r = tolvexan ('cfsCloseFile', h);
  printf ('peak resident size of this Octave process: %.0f MiB\n', bench_host ('memory')(1) / 1024);
  % The user layer beside the bare commands (bench_layer.m).
  bench_layer (max (sizes));
  % Files of many short sweeps beside save and load (bench_sweeps.m).
  bench_sweeps (sweeps, max (sizes));
  confirm_recursive_rmdir (false, 'local');
  rmdir (tmp, 's');
end

function row (label, N, ours, other, theirs, goal)
  goal_text = '';
  if (nargin > 5)
    goal_text = sprintf ('<= %.2f %s', goal, verdict (ours / theirs <= goal));
  end
  printf ('%-44s %12d %12.4f %-36s %12.4f %8.2f  %s\n', label, N, ours, other, theirs, ours / theirs, goal_text);
end

function v = verdict (met)
  v = 'met';
  if (! met)
    v = 'MISSED';
  end
end

function y = read_plain (file, N, precision)
  fid = fopen (file, 'r');
  y = fread (fid, N, precision);
  fclose (fid);
end

function r = write_plain (file, x, sync)
  fid = fopen (file, 'w');
  fwrite (fid, x, 'int16');
  fclose (fid);
  if (sync)
    bench_host ('sync', file);
  end
  r = 0;
end

function r = light_loop (n, fn)
  r = 0;
  for i = 1:n
    r = fn ();
  end
end

function r = append_and_remove (file, x)
  h = tolvexan ('cfsOpenFile', file, 1, 0);
  r = tolvexan ('cfsWriteData', h, 0, 0, 2, x);
  r = tolvexan ('cfsAppendDS', h, 0, 0);
  r = tolvexan ('cfsCloseFile', h);
  h = tolvexan ('cfsOpenFile', file, 1, 0);
  tolvexan ('cfsRemoveDS', h, 2);
  r = tolvexan ('cfsCloseFile', h);
end
