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
  for s = 1:numel (plan.sections)
    sec = plan.sections(s);
    chan = sec.chan;
    points = zeros (1, nch);
    for k = 1:nch
      points(k) = numel (chan(k).data);
    end
    strided = spacing > sizes & points > 1;
    if (any (strided))
      cfs_write_strided (h, chan, plan.channels, find (strided), s, plan.raw, file);
    end
    for k = find (~ strided)
      c = chan(k);
      cfs_write_channel (h, c.startOffset, types{k}, c.data, c.yScale, c.yOffset, plan.raw, c.extremes, ...
                         sprintf ('channel %d of data section %d', k - 1, s), file);
    end
    for k = 1:nch
      c = chan(k);
      tolvexan ('cfsSetDSChan', h, k - 1, 0, c.startOffset, points(k), c.yScale, c.yOffset, ...
                c.xScale, c.xOffset);
    end
    for v = 1:numel (sec.vars)
      tolvexan ('cfsSetVarVal', h, v - 1, 1, 0, sec.vars{v});
    end
    r = tolvexan ('cfsAppendDS', h, sec.bytes, sec.flags);
    if (r < 0)
      cfs_fail ('write', sprintf ('add data section %d to', s), file, r);
    end
    cfs_check_record ('write', sprintf ('write data section %d of', s), file);
  end
end
