function cfs_write_sections (h, plan, file)
  % Writes the planned data sections into file h, each assembled as
  % section 0 (samples, channel descriptions, section variables) and then
  % appended with its size and flags.
  nch = numel (plan.channels);
  types = cell (1, nch);
  for k = 1:nch
    types{k} = cfs_types (plan.channels(k).dataType);
  end
  sizes = cellfun (@(t) t.size, types);
  spacing = [plan.channels.spacing];
  codes = [plan.channels.dataType];
  raw = plan.raw;
  % Sections whose channels are all of one integer type, columns of
  % doubles of one length that lie one after another and fit one block,
  % are converted and written at once.
  block = 131072;
  sections = plan.sections;
  together = false (1, numel (sections));
  known = false (1, numel (sections));
  if (nch > 1 && all (codes == codes(1)) && types{1}.integer && ~ isempty (sections))
    chans = [sections.chan];
    all_ = [chans.data];
    together = reshape (cellfun ('isclass', all_, 'double') & cellfun ('size', all_, 2) == 1, ...
                        nch, []);
    P = reshape ([chans.points], nch, []);
    S = reshape ([chans.startOffset], nch, []);
    together = all (together, 1) & all (P == P(1, :), 1) & sum (P, 1) <= block ...
               & all (S(2:end, :) == S(1:end - 1, :) + P(1:end - 1, :) .* sizes(1:end - 1)', 1) ...
               & ~ any (spacing' > sizes' & P > 1, 1);
    known = ~ any (reshape (cellfun ('isempty', [chans.extremes]), nch, []), 1);
    clear all_ chans P S;
  end
  for s = 1:numel (sections)
    chan = sections(s).chan;
    data = chan.data;
    extremes = chan.extremes;
    yScale = chan.yScale;
    yOffset = chan.yOffset;
    starts = chan.startOffset;
    points = chan.points;
    strided = spacing > sizes & points > 1;
    done = false;
    if (together(s))
      x = [data{:}];
      if (~ isnan (sum (x(:))))
        % (A NaN is left to the channel that holds it, which names it.)
        ends = [];
        if (known(s))
          ends = vertcat (extremes{:});
        end
        cfs_write_channel (h, starts(1), types{1}, x, yScale, yOffset, points, raw, ends, [0, s], file);
        done = true;
      end
    end
    if (any (strided))
      cfs_write_strided (h, chan, plan.channels, find (strided), s, raw, file);
    end
    for k = find (~ (strided | done))
      cfs_write_channel (h, starts(k), types{k}, data{k}, yScale(k), yOffset(k), points(k), raw, ...
                         extremes{k}, [k - 1, s], file);
    end
    for k = 1:nch
      tolvexan ('cfsSetDSChan', h, k - 1, 0, starts(k), points(k), yScale(k), yOffset(k), ...
                chan.xScale(k), chan.xOffset(k));
    end
    vars = sections(s).vars;
    for v = 1:numel (vars)
      tolvexan ('cfsSetVarVal', h, v - 1, 1, 0, vars{v});
    end
    r = tolvexan ('cfsAppendDS', h, sections(s).bytes, sections(s).flags);
    if (r < 0)
      cfs_fail ('write', sprintf ('add data section %d to', s), file, r);
    end
    [recorded, ~, ~, code] = tolvexan ('cfsFileError');
    if (recorded)
      cfs_fail ('write', sprintf ('write data section %d of', s), file, code);
    end
  end
end
