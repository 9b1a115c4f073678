function d = cfsread (file, varargin)
  % CFSREAD  Read a CFS data file: its description and its samples.
  %
  %   d = cfsread(file)
  %   d = cfsread(file, 'sections', s, 'channels', c, 'range', [x0 x1], 'raw', true)
  %
  %   d holds everything that cfsinfo returns, and in each data section
  %   d.sections(s) two cells with one entry per channel of d.channels:
  %     data{k}  a column of the samples in physical units,
  %              stored value * yScale + yOffset
  %     time{k}  their x values, xOffset + i * xScale for element i (from
  %              0), as a row; in Octave it is a range, which takes no
  %              memory however long the channel is
  %   and d.raw says whether data holds stored values (see 'raw').
  %
  %   Options (names in any case):
  %     'sections'  data section numbers (from 1), in the order wanted
  %     'channels'  the file's channel numbers (from 0), or channel names
  %                 (a text or a cell of texts); d.channels(k) says which
  %     'range'     [x0 x1]: only the elements whose x value lies in
  %                 x0 <= x <= x1, read through the first element and the
  %                 count; a range past the end gives the elements up to
  %                 the end, or none
  %     'raw'       true: data{k} holds the stored values in their own
  %                 class (int16, uint16, int32, single or double),
  %                 unscaled: a quarter of the memory for int16
  %   Only what is asked for is read.
  %
  %   Errors have identifiers tolvexan:...: tolvexan:open (missing, foreign
  %   or damaged file), tolvexan:badOption, tolvexan:noSection,
  %   tolvexan:noChannel, tolvexan:read (a refusal while reading, a failed
  %   piece of samples included). The file is closed on every path.
  %
  %   Example:
  %     d = cfsread('recording.cfs', 'channels', 'Voltage', 'sections', 2);
  %     plot(d.sections(1).time{1}, d.sections(1).data{1});
  %     xlabel(d.channels(1).xUnits); ylabel(d.channels(1).yUnits);
  %
  %   See also CFSINFO, CFSWRITE, CFSPLOT, CFSDISP.
  if (nargin < 1)
    error ('tolvexan:badArgument', 'usage: d = cfsread (file, name, value, ...)');
  end
  opts = cfs_options (varargin, struct ('sections', ':', 'channels', ':', ...
                                        'range', [], 'raw', false), 'cfsread');
  range = opts.range;
  if (~ isempty (range) && ~ (isnumeric (range) && isreal (range) && numel (range) == 2 ...
                              && ~ any (isnan (range(:)))))
    error ('tolvexan:badOption', 'cfsread: range must be [x0 x1]');
  end
  range = double (range);
  raw = opts.raw;
  if (~ ((islogical (raw) || isnumeric (raw)) && isscalar (raw)))
    error ('tolvexan:badOption', 'cfsread: raw must be true or false');
  end
  raw = logical (raw);
  if (isnumeric (opts.sections) && isempty (opts.sections))
    opts.sections = zeros (1, 0);
  end

  h = cfs_open (file, 0);
  closer = onCleanup (@() cfs_close (h));
  [d, table] = cfs_info_read (h, file, opts.sections, opts.channels);
  d.raw = raw;

  % A failed piece only warns in the module: the warning is looked for
  % after each read and becomes an error, with every warning shown while
  % the samples are read, so that a script's own settings cannot hide it.
  states = cfs_warnings_shown ();
  restore = onCleanup (@() warning (states));
  failed = 'An error has occurred during reading the channel data!';

  chans = [d.channels.number];
  nk = numel (chans);
  classes = cell (1, nk);
  for k = 1:nk
    classes{k} = d.channels(k).className;
  end
  types = [d.channels.dataType];
  ns = numel (d.sections);
  numbers = [d.sections.number];
  data = cell (1, ns);
  time = cell (1, ns);
  block = 65536;
  % The loop of a file of many short sweeps: module calls and arithmetic
  % only, on the description's matrices.
  for i = 1:ns
    s = numbers(i);
    dk = cell (1, nk);
    tk = cell (1, nk);
    for k = 1:nk
      points = table.points(k, i);
      xs = table.xScale(k, i);
      xo = table.xOffset(k, i);
      if (isempty (range))
        first = 0;
        count = points;
      else
        [first, count] = cfs_span (range, xo, xs, points);
      end
      if (count == 0)
        x = zeros (0, 1);
      else
        lastwarn ('');
        x = tolvexan ('cfsGetChanData', h, chans(k), s, first, count, types(k));
        if (strcmp (lastwarn (), failed))
          cfs_fail ('read', sprintf ('read channel %d of data section %d of', chans(k), s), ...
                    file, 'the library refused a piece of it');
        end
      end
      a = table.yScale(k, i);
      b = table.yOffset(k, i);
      if (raw)
        x = feval (classes{k}, x);
      elseif (a ~= 1 || b ~= 0)
        if (count <= block)
          x = x * a + b;
        else
          % In blocks that stay in the cache, and in place: a whole-column
          % expression would take and fault in two more columns this size.
          for j = 1:block:count
            e = min (j + block - 1, count);
            x(j:e) = x(j:e) * a + b;
          end
        end
      end
      dk{k} = x;
      if (first == 0 && count > 1 && xs ~= 0 && isfinite (xs) && isfinite (xo))
        % A range: Octave keeps it as three numbers however long it is.
        t = xo : xs : xo + (count - 1) * xs;
        if (numel (t) ~= count)
          t = cfs_time (xo, xs, first, count);
        end
        tk{k} = t;
      else
        tk{k} = cfs_time (xo, xs, first, count);
      end
    end
    data{i} = dk;
    time{i} = tk;
    x = [];
  end
  if (ns > 0)
    [d.sections.data] = data{:};
    [d.sections.time] = time{:};
  else
    d.sections = reshape (struct ('number', {}, 'flags', {}, 'flagNumbers', {}, 'bytes', {}, ...
                                  'vars', {}, 'channels', {}, 'data', {}, 'time', {}), 1, 0);
  end
  cfs_check_record ('read', 'read', file);
end
